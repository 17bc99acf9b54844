/*
 * Two modal dialogs, one for backing up the database and one for restoring it, are built on the
 * same layout from buildPathDialog and differ only in what browse and OK do. In both, browse fills
 * m_fileName and the edit field together, and OK hands a path and the data module to
 * store::backupDatabase or store::restoreDatabase and reports the outcome. The backup field is
 * read-only, so OK saves to m_fileName. The restore field can be typed into, so OK restores
 * whatever the field shows. Each destructor clears its global pointer only while that pointer
 * still names the dialog being destroyed.
 */
#include "app/BackupDialogs.h"

#include "app/AppLog.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "store/Backup.h"
#include "store/DmSqlite.h"
#include "ui/Chrome.h"
#include "ui/Dialogs.h"
#include "ui/FileDialog.h"
#include "ui/Palette.h"
#include "ui/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace app {

// Both start null; the destructors reset them, so a deleted dialog is never reached through them.
TFrm_data_bak *Frm_data_bak = nullptr;
TFrm_data_huiF *Frm_data_huiF = nullptr;

namespace {

// A plain dialog frame with a title, a system menu and a close button.
constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The layout both dialogs share: background picture, path field, browse
// button, OK and Cancel.
struct PathDialogParts {
    // All four are created with the picture panel as parent, which is itself a child of the
    // dialog, so Qt deletes them with the dialog.
    QLineEdit *edit;
    QToolButton *browse;
    QPushButton *ok;
    QPushButton *cancel;
};

// Positions are fixed pixel rectangles placed over the background picture. They fit the sizes both
// dialogs pass, 400×200 and 398×199, and a larger size would leave them in the top-left corner.
PathDialogParts buildPathDialog(QDialog *dialog, const QString &background, QSize size)
{
    dialog->setFixedSize(size);
    dialog->setModal(true);
    auto *panel = new ui::PicturePanel(background, palette::mist, dialog);
    panel->setGeometry(0, 0, size.width(), size.height());

    // Value-initialised, so every pointer is null until it is assigned below.
    PathDialogParts parts{};
    parts.edit = new QLineEdit(panel);
    parts.edit->setObjectName(QStringLiteral("Edit1"));
    parts.edit->setGeometry(92, 33, 259, 21);

    parts.browse = new QToolButton(panel);
    parts.browse->setObjectName(QStringLiteral("btnBrowse"));
    parts.browse->setGeometry(355, 30, 23, 22);
    parts.browse->setAutoRaise(true);
    parts.browse->setToolTip(QStringLiteral("浏览"));
    parts.browse->setAccessibleName(QStringLiteral("浏览"));
    // When the picture cannot be loaded, the button shows a text ellipsis instead, so it never
    // ends up blank.
    const QPixmap glyph = ui::loadPicture(QStringLiteral("browse.png"));
    if (glyph.isNull())
        parts.browse->setText(QStringLiteral("…"));
    else
        parts.browse->setIcon(QIcon(glyph));

    parts.ok = new QPushButton(QStringLiteral("确定"), panel);
    parts.ok->setObjectName(QStringLiteral("btnOK"));
    parts.ok->setGeometry(233, 175, 73, 22);
    parts.cancel = new QPushButton(QStringLiteral("取消"), panel);
    parts.cancel->setObjectName(QStringLiteral("btnCancel"));
    parts.cancel->setGeometry(312, 175, 73, 22);
    return parts;
}

} // namespace

QString backupFileFilter()
{
    return QStringLiteral("All files (*.db3) (*)");
}

QString backupOfDamagedDatabaseMessage()
{
    return QStringLiteral("数据库文件已损坏，已按原样保存备份，但该备份可能无法用于恢复！");
}

// ------------------------------------------------------------------ backup

TFrm_data_bak::TFrm_data_bak(store::TDm_Sqlite *dm, QWidget *parent) : QDialog(parent, kDialogFlags), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_data_bak"));
    setWindowTitle(QStringLiteral("数据备份"));
    const PathDialogParts parts = buildPathDialog(this, QStringLiteral("data_bak.jpg"), QSize(kWidth, kHeight));
    Edit1 = parts.edit;
    // The field's label and the note under it are drawn on the picture.
    Edit1->setAccessibleName(QStringLiteral("备份路径"));
    Edit1->setAccessibleDescription(
        QStringLiteral("把全部题库与个人数据（收藏、笔记、错题、考试日期）保存为一个备份文件。"));
    // Browse is the only way to set the path, so the text always matches m_fileName, which is the
    // name OK actually saves to.
    Edit1->setReadOnly(true);
    btnBrowse = parts.browse;
    btnOK = parts.ok;
    btnCancel = parts.cancel;
    connect(btnBrowse, &QToolButton::clicked, this, &TFrm_data_bak::btnBrowseClick);
    connect(btnOK, &QPushButton::clicked, this, &TFrm_data_bak::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrm_data_bak::btnCancelClick);
}

TFrm_data_bak::~TFrm_data_bak()
{
    if (Frm_data_bak == this)
        Frm_data_bak = nullptr;
}

void TFrm_data_bak::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui::centreOnScreen(this);
}

void TFrm_data_bak::btnBrowseClick()
{
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Save;
    request.caption = windowTitle();
    request.nameFilter = backupFileFilter();
    // With nothing chosen yet, the suggested name is offered alone. After a save to folder F, the
    // next one is offered as F plus the suggested name.
    const QString suggested = store::suggestedBackupName(base::Clock::today());
    // The next backup is offered in the folder of the last one.
    request.fileName = m_fileName.isEmpty() ? suggested : QFileInfo(m_fileName).dir().filePath(suggested);
    const QString chosen = ui::chooseFile(this, request);
    if (chosen.isEmpty())
        return;
    m_fileName = chosen;
    Edit1->setText(QDir::toNativeSeparators(chosen));
}

void TFrm_data_bak::btnOKClick()
{
    // An empty field here means browse has never been confirmed, so m_fileName is empty too.
    if (Edit1->text().trimmed().isEmpty()) {
        InfoDlg(QStringLiteral("请选择备份路径！"));
        return;
    }
    // This default is what gets logged when there is no data module. Otherwise
    // store::backupDatabase is handed the string to fill.
    QString error = QStringLiteral("no database");
    // A missing data module counts as an ordinary failure, not a crash.
    const store::BackupResult result =
        m_dm ? store::backupDatabase(*m_dm, m_fileName, &error) : store::BackupResult::Failed;
    if (result == store::BackupResult::Saved) {
        InfoDlg(QStringLiteral("备份成功！"));
        accept();
        return;
    }
    if (result == store::BackupResult::SavedDamaged) {
        // Retrying would copy the same damage: the copy is kept and the user
        // is told what it holds.
        qCWarning(lcApp).noquote() << "backup of a damaged database kept:" << error;
        WarningDlg(backupOfDamagedDatabaseMessage());
        accept();
        return;
    }
    // On failure the dialog stays open so the user can retry or choose another file.
    qCWarning(lcApp).noquote() << "backup failed:" << error;
    InfoDlg(QStringLiteral("备份失败，请重试！"));
}

void TFrm_data_bak::btnCancelClick()
{
    reject();
}

// ------------------------------------------------------------------ restore

TFrm_data_huiF::TFrm_data_huiF(store::TDm_Sqlite *dm, QWidget *parent) : QDialog(parent, kDialogFlags), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_data_huiF"));
    setWindowTitle(QStringLiteral("数据还原"));
    const PathDialogParts parts = buildPathDialog(this, QStringLiteral("data_huiF.jpg"), QSize(kWidth, kHeight));
    Edit1 = parts.edit;
    Edit1->setAccessibleName(QStringLiteral("备份文件"));
    Edit1->setAccessibleDescription(
        QStringLiteral("用备份文件替换当前数据；当前的收藏、笔记与错题将被备份中的内容取代。"));
    btnBrowse = parts.browse;
    btnOK = parts.ok;
    btnCancel = parts.cancel;
    connect(btnBrowse, &QToolButton::clicked, this, &TFrm_data_huiF::btnBrowseClick);
    connect(btnOK, &QPushButton::clicked, this, &TFrm_data_huiF::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrm_data_huiF::btnCancelClick);
}

TFrm_data_huiF::~TFrm_data_huiF()
{
    if (Frm_data_huiF == this)
        Frm_data_huiF = nullptr;
}

void TFrm_data_huiF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui::centreOnScreen(this);
}

void TFrm_data_huiF::btnBrowseClick()
{
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Open;
    request.caption = windowTitle();
    request.nameFilter = backupFileFilter();
    // Empty until a backup has been accepted, in which case the file dialog opens without a
    // preselected name.
    request.fileName = m_fileName;
    const QString chosen = ui::chooseFile(this, request);
    if (chosen.isEmpty())
        return;
    // A refused file does not become the one a later OK restores.
    if (!store::isBackupPath(chosen)) {
        InfoDlg(QStringLiteral("请恢复您备份的文件！"));
        return;
    }
    m_fileName = chosen;
    Edit1->setText(QDir::toNativeSeparators(chosen));
}

void TFrm_data_huiF::btnOKClick()
{
    if (Edit1->text().trimmed().isEmpty()) {
        InfoDlg(QStringLiteral("请选择恢复路径！"));
        return;
    }
    // The file the field names, whether browsed or typed: what the user
    // sees is what is restored.
    const QString source = QDir::fromNativeSeparators(Edit1->text().trimmed());
    // The check made in browse does not cover text typed into the field, so it is made again on
    // whatever the field holds.
    if (!store::isBackupPath(source)) {
        InfoDlg(QStringLiteral("请恢复您备份的文件！"));
        return;
    }
    // As in the backup, this default is what gets logged when there is no data module.
    QString error = QStringLiteral("no database");
    if (m_dm && store::restoreDatabase(*m_dm, source, &error)) {
        // Emitted only after a successful restore, and before the message box blocks and the
        // dialog closes.
        Q_EMIT restored();
        InfoDlg(QStringLiteral("成功恢复数据！"));
        accept();
        return;
    }
    qCWarning(lcApp).noquote() << "restore failed:" << error;
    // The dialog stays open after a failure, and the field keeps the path so it can be retried.
    InfoDlg(QStringLiteral("恢复失败，请重试!"));
}

void TFrm_data_huiF::btnCancelClick()
{
    reject();
}

} // namespace app
