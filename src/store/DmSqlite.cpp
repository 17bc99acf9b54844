/*
 * Opens the program's question-bank database and loads what the main window shows from it: the
 * syllabus rows, a kept statement for one syllabus node's text, and the top two levels of the
 * question-bank tree. open() runs these in a fixed order, recording each finished step in m_steps,
 * and only then upgrades the schema. Any failure closes everything and rethrows a DbError that
 * names the file. close() drops the kept statement and the loaded rows before the connection, and
 * the destructor calls it.
 */
#include "store/DmSqlite.h"

#include "store/Migrations.h"
#include "store/StoreLog.h"

#include <QDir>

namespace store {

TDm_Sqlite *Dm_Sqlite = nullptr;

const char *const TDm_Sqlite::kOutlineTreeSql = "select * from ICOM_OUTLINE_TABLE";
const char *const TDm_Sqlite::kOutlineDetailSql = "select * from ICOM_OUTLINE_VALUE_TABLE where OUTLINE_ID=?1";
// Takes the rows whose ico_tree_id is -1 and the rows whose ico_tree_id is one of those rows'
// tree_id, so two levels of the tree, merged by union (which also drops duplicate rows) and sorted
// together by ORDERNUMBER.
const char *const TDm_Sqlite::kQuestionTreeSql =
    "select * from (select * from ICOM_QUESTION_TREE_TABLE where ico_tree_id =-1\n"
    "union\n"
    "select * from ICOM_QUESTION_TREE_TABLE where ico_tree_id in (select tree_id from ICOM_QUESTION_TREE_TABLE "
    "where ico_tree_id =-1)) order by ORDERNUMBER";

TDm_Sqlite::TDm_Sqlite(const QString &programFolder, const QString &key)
    : m_path(databasePath(programFolder)), m_key(key)
{
}

TDm_Sqlite::TDm_Sqlite(const DatabaseFile &file, const QString &key)
    : m_path(file.path), m_key(key)
{
}

TDm_Sqlite::~TDm_Sqlite()
{
    close();
}

QString TDm_Sqlite::databasePath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("data/Qm_Data.db3"));
}

void TDm_Sqlite::open()
{
    // Closing first lets open() run again on a module that is already open. m_steps is cleared
    // here but close() leaves it alone, so after a failure it lists the steps that finished.
    close();
    m_steps.clear();
    // This is outside the try: a missing file or a wrong key already throws a DbError naming the
    // file, and it passes through unchanged.
    m_db.open(m_path, m_key);
    m_steps << QStringLiteral("connection");
    try {
        loadOutline();
        m_steps << QStringLiteral("Qry_Tree_KaoSDG");
        m_detail = m_db.prepare(QString::fromLatin1(kOutlineDetailSql));
        m_steps << QStringLiteral("Qry_Detail_Tree_Content");
        loadQuestionTree();
        m_steps << QStringLiteral("Qry_Tree_KaoSProblem");
    } catch (const DbError &e) {
        // The file opened with the key but is not a bank of this program
        // (an empty file, a table missing or of other columns): say which file.
        close();
        throw DbError(QStringLiteral("数据库文件不是本程序的题库或已损坏：%1（%2）")
                          .arg(QDir::toNativeSeparators(m_path), e.message()),
                      e.code());
    }
    // Only a bank of ours is brought to this version's tables: a file the
    // check above refused is left as it was.
    try {
        upgradeSchema(m_db);
    } catch (const DbError &e) {
        close();
        throw DbError(QStringLiteral("数据库文件无法升级到本程序的版本：%1（%2）")
                          .arg(QDir::toNativeSeparators(m_path), e.message()),
                      e.code());
    }
}

void TDm_Sqlite::close()
{
    // The kept statement and the loaded rows go before the connection closes, because the
    // statement was prepared on that connection.
    m_detail = Statement();
    m_outline.clear();
    m_questionTree.clear();
    m_db.close();
}

void TDm_Sqlite::loadOutline()
{
    m_outline.clear();
    Statement st = m_db.prepare(QString::fromLatin1(kOutlineTreeSql));
    const int id = st.columnIndex(QStringLiteral("OUTLINE_ID"));
    const int parent = st.columnIndex(QStringLiteral("ICO_OUTLINE_ID"));
    const int title = st.columnIndex(QStringLiteral("OUTLINE_TITLE"));
    while (st.next()) {
        OutlineNode n;
        n.id = st.integer(id);
        // A null ICO_OUTLINE_ID leaves parentId empty, which marks a top node.
        if (!st.isNull(parent))
            n.parentId = st.integer(parent);
        n.title = st.text(title);
        m_outline.append(n);
    }
}

void TDm_Sqlite::loadQuestionTree()
{
    m_questionTree.clear();
    Statement st = m_db.prepare(QString::fromLatin1(kQuestionTreeSql));
    while (st.next()) {
        QuestionTreeNode n;
        n.treeId = st.integer(QStringLiteral("TREE_ID"));
        n.parentId = st.integer(QStringLiteral("ICO_TREE_ID"));
        n.title = st.text(QStringLiteral("TREE_TITLE"));
        n.orderNumber = st.integer(QStringLiteral("ORDERNUMBER"));
        n.levelType = static_cast<int>(st.integer(QStringLiteral("LEVEL_TYPE")));
        n.subjectId = st.integer(QStringLiteral("SUBJECT_ID"));
        m_questionTree.append(n);
    }
}

QString TDm_Sqlite::outlineText(qint64 outlineId)
{
    if (!m_detail.isValid())
        return QString();
    // Resetting before the bind clears the previous lookup, and resetting after leaves the
    // statement idle rather than partway through a result. Only the first matching row is read; no
    // row gives an empty string.
    m_detail.reset();
    m_detail.bind(1, outlineId);
    QString text = m_detail.next() ? m_detail.text(QStringLiteral("OUTLINE_VALUE_STR")) : QString();
    m_detail.reset();
    return text;
}

} // namespace store
