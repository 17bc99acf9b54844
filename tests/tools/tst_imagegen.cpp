/*
 * Runs the image generator at `ZT_IMAGEGEN` once into a temporary folder and checks what it leaves
 * there. Each picture must exist and be found whatever the letter case of the path the windows
 * use, in the right format and size, and not blank. Home-page link pictures must fit their places
 * on the page. No two file names may differ only in case. The generator's `--list` must match the
 * files written. Each non-icon picture must have a redrawn "@2x" double, and the icon file must
 * carry several sizes. Every test reads the folder that `initTestCase` fills, so they depend on
 * that run succeeding.
 */
#include "base/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

// The generator must leave every picture the windows load, under the names
// and in the letter case the windows spell them, at the sizes they lay out.
class TestImageGen : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so the generated folder stays for all tests and is removed
    // afterwards.
    QTemporaryDir m_dir;
    QString m_images;

    // The offscreen platform lets the generator paint without a display.
    static QProcessEnvironment offscreen()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The generator writes into `images` under the temporary folder. Its exit code and status
        // are both checked, and standard error is shown on failure.
        QVERIFY(m_dir.isValid());
        m_images = m_dir.filePath(QStringLiteral("images"));
        QProcess gen;
        gen.setProcessEnvironment(offscreen());
        gen.start(QStringLiteral(ZT_IMAGEGEN), {m_images});
        QVERIFY(gen.waitForFinished(120000));
        QVERIFY2(gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0, gen.readAllStandardError().constData());
    }

    void picturesTheWindowsLoad_data()
    {
        // The paths mix "Images/" and "images/" because they are spelled as the windows spell
        // them. The lookup in `picturesTheWindowsLoad` ignores case.
        QTest::addColumn<QString>("path"); // relative to the program folder, as the windows spell it
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");

        // The expected format comes from the lower-cased extension after the last dot. For
        // example, "Splash.jpg" gives "jpg", which becomes "jpeg", the name `QImageReader`
        // reports; "ico" and "png" pass through unchanged.
        const auto row = [](const QString &path, QSize size) {
            const QString ext = path.section(QLatin1Char('.'), -1).toLower();
            const QByteArray format = ext == QLatin1String("jpg") ? "jpeg" : ext.toLatin1();
            QTest::newRow(qPrintable(path)) << path << size << format;
        };
        row(QStringLiteral("Images/Splash.jpg"), {521, 283});
        for (const char *stem : {"MInfo", "MWarning", "MError", "MQuestion"}) {
            row(QStringLiteral("Images/%1.png").arg(QLatin1String(stem)), {64, 64});
            row(QStringLiteral("Images/%1.ico").arg(QLatin1String(stem)), {32, 32});
        }
        row(QStringLiteral("images/msgbox_title.png"), {477, 33});
        row(QStringLiteral("images/msgbox_body.png"), {477, 161});
        row(QStringLiteral("images/msgbox_buttons.png"), {477, 98});
        for (const char *base : {"msgbox_ok", "msgbox_yes", "msgbox_no", "msgbox_cancel", "msgbox_resume", "msgbox_handin",
                                 "msgbox_abandon"})
            for (int s = 1; s <= 3; ++s)
                row(QStringLiteral("images/%1_%2.png").arg(QLatin1String(base)).arg(s), {120, 35});
        for (int s = 1; s <= 3; ++s)
            row(QStringLiteral("images/msgbox_close_%1.png").arg(s), {27, 22});

        for (const char *name : {"imgMin", "imgMax", "imgClose"}) {
            row(QStringLiteral("images/%1_1.png").arg(QLatin1String(name)), {27, 22});
            row(QStringLiteral("images/%1_2.jpg").arg(QLatin1String(name)), {27, 22});
            row(QStringLiteral("images/%1_3.jpg").arg(QLatin1String(name)), {27, 22});
        }
        // "max1.png" and "Max1.png" differ only in case; `oneFilePerNameWhateverTheCase` requires
        // them to resolve to one file.
        row(QStringLiteral("images/max1.png"), {27, 22});
        row(QStringLiteral("images/Max1.png"), {27, 22});
        row(QStringLiteral("images/max2.png"), {27, 22});
        row(QStringLiteral("images/rzpnlTop.png"), {1033, 34});
        row(QStringLiteral("images/pnlTool.jpg"), {1033, 113});
        row(QStringLiteral("images/Pnl_Bottom.png"), {1033, 33});
        // The main panel takes what the 706-pixel window leaves after the top (34), tool (113) and
        // bottom (33) panels: 526. This matches the page that `homePageLinksAreSeparatePictures`
        // checks against.
        row(QStringLiteral("images/rzpnlMain_Home.jpg"), {1033, 706 - 34 - 113 - 33});
        // The first button's three states are 110 wide; every later name's are 111.
        bool first = true;
        for (const char *name : {"Img_HomePage", "Img_KaoSTK", "Img_KaoSTG", "Img_MySC", "ImgPeopleMachine",
                                 "Img_ProblemSearch", "Img_ErrorProblem", "Img_SoftUpdate"}) {
            for (int s = 1; s <= 3; ++s)
                row(QStringLiteral("images/%1_%2.jpg").arg(QLatin1String(name)).arg(s), {first ? 110 : 111, 113});
            first = false;
        }
        row(QStringLiteral("images/practice_column.png"), {218, 645});
        row(QStringLiteral("images/notes_back.jpg"), {997, 514});
        row(QStringLiteral("images/feedback_back.jpg"), {997, 514});
        row(QStringLiteral("images/data_bak.jpg"), {400, 200});
        row(QStringLiteral("images/data_huiF.jpg"), {398, 199});
        row(QStringLiteral("images/browse.png"), {16, 16});
        for (int n = 0; n < 4; ++n)
            row(QStringLiteral("images/tree_node_%1.png").arg(n), {16, 16});
    }

    void picturesTheWindowsLoad()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);

        const QString file = base::resolveCaseInsensitive(m_dir.path(), path);
        QVERIFY2(QFileInfo::exists(file), qPrintable(path));
        QImageReader reader(file);
        // Existence is checked before the skip, so a missing icon file fails even where Qt cannot
        // read ICO.
        if (format == "ico" && !QImageReader::supportedImageFormats().contains("ico"))
            QSKIP("no ICO reader in this Qt");
        QCOMPARE(reader.format(), format);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), size);

        // Something was painted: more than one colour.
        QSet<QRgb> colours;
        // Samples a grid of about 16 by 16 points and stops at the second colour. `qMax(1, …)`
        // keeps the step at 1 or more for pictures under 16 pixels; for example, a 16 × 16 picture
        // steps by 1 and a 1033-wide one by 64.
        for (int y = 0; y < image.height() && colours.size() < 2; y += qMax(1, image.height() / 16))
            for (int x = 0; x < image.width() && colours.size() < 2; x += qMax(1, image.width() / 16))
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 1, "a blank picture");
    }

    void homePageLinksAreSeparatePictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("place"); // where the home page puts it
        QTest::newRow("Img_Mnks") << QStringLiteral("Img_Mnks") << QPoint(319, 329);
        QTest::newRow("img_study_notes") << QStringLiteral("img_study_notes") << QPoint(752, 204);
        QTest::newRow("Image1") << QStringLiteral("Image1") << QPoint(752, 282);
        QTest::newRow("Image12") << QStringLiteral("Image12") << QPoint(752, 360);
        QTest::newRow("Image14") << QStringLiteral("Image14") << QPoint(598, 185);
        QTest::newRow("Image15") << QStringLiteral("Image15") << QPoint(598, 225);
        QTest::newRow("on_line_problem") << QStringLiteral("on_line_problem") << QPoint(752, 49);
        QTest::newRow("Img_phone") << QStringLiteral("Img_phone") << QPoint(752, 126);
        QTest::newRow("Image10") << QStringLiteral("Image10") << QPoint(245, 102);
        QTest::newRow("Image17") << QStringLiteral("Image17") << QPoint(245, 148);
    }

    void homePageLinksAreSeparatePictures()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, place);
        const QImage image(base::resolveCaseInsensitive(m_dir.path(), QStringLiteral("images/") + name +
                                                                              QStringLiteral(".png")));
        QVERIFY(!image.isNull());
        // Placed at its point, the picture stays on the 1033 × 526 page and off
        // the next link below it in the same column.
        const QRect area(place, image.size());
        QVERIFY(QRect(0, 0, 1033, 526).contains(area));
        // These are the link places in the 752 and 598 columns. Only places below the picture in
        // its own column count. For example, Img_phone at (752, 126) must end above y 204; since
        // `QRect::bottom` is top plus height minus one, its height may be at most 78.
        for (const QPoint below : {QPoint(752, 126), QPoint(752, 204), QPoint(752, 282), QPoint(752, 360),
                                   QPoint(598, 225)}) {
            if (below.x() == place.x() && below.y() > place.y())
                QVERIFY2(area.bottom() < below.y(), qPrintable(name));
        }
    }

    void oneFilePerNameWhateverTheCase()
    {
        // If two names fold to the same lower-case name, the set is smaller than the list.
        const QStringList files = QDir(m_images).entryList(QDir::Files);
        QSet<QString> lower;
        for (const QString &f : files)
            lower.insert(f.toLower());
        QCOMPARE(lower.size(), files.size());
        // The generator must also create no folder besides `images`.
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot) == QStringList{QStringLiteral("images")});
    }

    void listNamesWhatItWrites()
    {
        QProcess gen;
        gen.setProcessEnvironment(offscreen());
        gen.start(QStringLiteral(ZT_IMAGEGEN), {QStringLiteral("--list")});
        QVERIFY(gen.waitForFinished(60000));
        QCOMPARE(gen.exitCode(), 0);
        QStringList listed;
        // Only the first space-separated word of each `--list` line is taken as the file name.
        // After sorting, the listed and written names must match one for one.
        for (const QString &line : QString::fromUtf8(gen.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            listed << line.section(QLatin1Char(' '), 0, 0);
        QStringList written = QDir(m_images).entryList(QDir::Files);
        listed.sort();
        written.sort();
        QCOMPARE(listed, written);
    }

    // Every picture but an icon file has its double, drawn again at twice the
    // pixels: the same picture (its reduction matches the single one) with
    // detail of its own where the single one has any (not each pixel doubled).
    void doublePicturesAreDrawnAgain()
    {
        const QStringList files = QDir(m_images).entryList(QDir::Files);
        int detailed = 0;
        for (const QString &file : files) {
            if (file.contains(QLatin1String("@2x")) || file.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive))
                continue;
            const QString twin = file.left(file.lastIndexOf(QLatin1Char('.'))) + QStringLiteral("@2x") +
                                 file.mid(file.lastIndexOf(QLatin1Char('.')));
            QVERIFY2(files.contains(twin), qPrintable(file));
            const QImage single = QImage(QDir(m_images).filePath(file)).convertToFormat(QImage::Format_ARGB32);
            const QImage twice = QImage(QDir(m_images).filePath(twin)).convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(twice.size(), single.size() * 2);

            // The smooth reduction stands in for how the double looks shrunk to single size. The
            // nearest-pixel enlargement is what a double that only repeated pixels would be.
            const QImage reduced = twice.scaled(single.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QImage doubled = single.scaled(twice.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
            // Sums, over every pixel and all four channels, the absolute difference between the
            // single picture and the reduced double.
            qint64 apart = 0;
            bool ownDetail = false;
            for (int y = 0; y < single.height(); ++y) {
                for (int x = 0; x < single.width(); ++x) {
                    const QRgb a = single.pixel(x, y);
                    const QRgb b = reduced.pixel(x, y);
                    apart += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) +
                             std::abs(qAlpha(a) - qAlpha(b));
                }
            }
            // The double has its own detail if any pixel differs from the plain enlargement; the
            // scan stops at the first such pixel.
            for (int y = 0; y < twice.height() && !ownDetail; ++y)
                for (int x = 0; x < twice.width() && !ownDetail; ++x)
                    ownDetail = twice.pixel(x, y) != doubled.pixel(x, y);
            // On average within a few levels per channel: the same drawing.
            QVERIFY2(apart < qint64(single.width()) * single.height() * 4 * 12, qPrintable(file));
            if (ownDetail)
                ++detailed;
        }
        // Flat pictures (a single colour) have nothing to add; the skin's others do.
        QVERIFY2(detailed > 100, qPrintable(QString::number(detailed)));
    }

    void iconsCarrySeveralSizes()
    {
        if (!QImageReader::supportedImageFormats().contains("ico"))
            QSKIP("no ICO reader in this Qt");
        // The icon file must hold at least two square frames, the first 32 pixels and one of them
        // 16.
        QImageReader reader(base::resolveCaseInsensitive(m_dir.path(), QStringLiteral("Images/MQuestion.ico")));
        QVERIFY(reader.imageCount() >= 2);
        QList<int> sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage img = reader.read();
            QVERIFY(!img.isNull());
            QCOMPARE(img.width(), img.height());
            sizes << img.width();
        }
        QCOMPARE(sizes.first(), 32); // the caption icon's size comes first
        QVERIFY(sizes.contains(16));
    }
};

QTEST_GUILESS_MAIN(TestImageGen)
#include "tst_imagegen.moc"
