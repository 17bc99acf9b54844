#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A temporary program folder (data/, log/, images/) that becomes the program
// folder for the lifetime of this object.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    QString path() const; // with trailing "/"
    QString databasePath() const;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// Writes `bytes` to `path` (making its folder), failing the running test when it cannot.
void writeFile(const QString &path, const QByteArray &bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);

QString sourceDir();
QString appDir();

} // namespace testsupport
