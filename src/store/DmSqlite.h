#pragma once

#include "store/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace store {

struct OutlineNode {
    qint64 id = 0;
    std::optional<qint64> parentId; // empty at the top of the syllabus
    QString title;
};

struct QuestionTreeNode {
    qint64 treeId = 0;
    qint64 parentId = -1;
    QString title;
    qint64 orderNumber = 0;
    int levelType = 0;
    qint64 subjectId = 0;
};

// A database file named by its own path rather than by its program folder.
struct DatabaseFile {
    QString path;
};

// The data module: owns the one connection of the run and the rows of the
// three trees that the main window shows.
class TDm_Sqlite {
public:
    // `programFolder` is the folder of the executable; the database is
    // data/Qm_Data.db3 inside it.
    TDm_Sqlite(const QString &programFolder, const QString &key);
    // For the terminal tools, which work on a database wherever it lies.
    TDm_Sqlite(const DatabaseFile &file, const QString &key);
    ~TDm_Sqlite();
    TDm_Sqlite(const TDm_Sqlite &) = delete;
    TDm_Sqlite &operator=(const TDm_Sqlite &) = delete;

    static QString databasePath(const QString &programFolder);

    // Opens the connection, then the syllabus tree, the syllabus detail and the
    // question-bank tree, in that order. Throws DbError naming the file.
    void open();
    void close();
    bool isOpen() const { return m_db.isOpen(); }

    Database &db() { return m_db; }
    QString path() const { return m_path; }
    // The key every open of the file uses (a restored file must open with it too).
    const QString &key() const { return m_key; }

    const QList<OutlineNode> &outlineTree() const { return m_outline; }
    const QList<QuestionTreeNode> &questionTree() const { return m_questionTree; }
    // Reads the question-bank tree again, after an import added nodes.
    void reloadQuestionTree() { loadQuestionTree(); }
    // The syllabus text of one node (empty when the node has none).
    QString outlineText(qint64 outlineId);

    // What open() did, in order: "connection", then the query names.
    const QStringList &openSteps() const { return m_steps; }

    // The tree queries' texts, as the file's delivered tools expect them.
    static const char *const kOutlineTreeSql;
    static const char *const kOutlineDetailSql;
    static const char *const kQuestionTreeSql;

private:
    void loadOutline();
    void loadQuestionTree();

    QString m_path;
    QString m_key;
    Database m_db;
    Statement m_detail;
    QList<OutlineNode> m_outline;
    QList<QuestionTreeNode> m_questionTree;
    QStringList m_steps;
};

// The one data module of the running program; null before start-up made it.
extern TDm_Sqlite *Dm_Sqlite;

} // namespace store
