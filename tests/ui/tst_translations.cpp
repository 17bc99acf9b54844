// Qt's own dialogs speak Chinese once the program has installed Qt's
// translations, as it does at start.

#include "ui/Translations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestTranslations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The OK text is checked before installing, so the Chinese texts after it can only come from
    // the installed translations.
    void qtDialogsSpeakChinese()
    {
        QDialogButtonBox before(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(before.button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));

        // A false return fails the test before any text is compared.
        QVERIFY(ui::installQtTranslations(*QCoreApplication::instance()));

        const struct {
            QDialogButtonBox::StandardButton button;
            const char *text;
        } cases[] = {{QDialogButtonBox::Ok, "确定"},
                     {QDialogButtonBox::Cancel, "取消"},
                     {QDialogButtonBox::Yes, "是"},
                     {QDialogButtonBox::No, "否"},
                     {QDialogButtonBox::Save, "保存"}};
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No | QDialogButtonBox::Save);
        // Mnemonic ampersands are removed and everything from the first '(' is dropped, so a text
        // such as 取消(&C) compares as 取消.
        for (const auto &c : cases)
            QCOMPARE(box.button(c.button)->text().remove(QLatin1Char('&')).section(QLatin1Char('('), 0, 0),
                     QString::fromUtf8(c.text));

        // The file dialog the program shows (Qt's own, not the desktop's): its labels too.
        QFileDialog dialog;
        // Without a native dialog, Qt builds its own widgets, whose QLabel children can be
        // searched.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QStringList labels;
        for (QLabel *l : dialog.findChildren<QLabel *>())
            labels << l->text();
        // Only some label needs to contain 文件. On failure, all the labels are printed.
        QVERIFY2(labels.join(QLatin1Char('|')).contains(QStringLiteral("文件")), qPrintable(labels.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
