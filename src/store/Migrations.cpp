#include "store/Migrations.h"

#include "store/Database.h"
#include "store/StoreLog.h"

#include <vector>

namespace store {

namespace {

QStringList ownTablesBeforeVersions()
{
    return {
        // The answer log, the schedule of the wrong-answer book and the
        // favourites, and the counts the home card reads.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_REVIEW_LOG (ID INTEGER PRIMARY KEY, LEVEL_ID INTEGER NOT NULL, "
                       "LEVEL_TYPE INTEGER NOT NULL, ANSWERED_AT TEXT NOT NULL, STUDY_DAY TEXT NOT NULL, "
                       "ANSWER TEXT NOT NULL, IS_RIGHT INTEGER NOT NULL, SECONDS INTEGER, SOURCE TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ZT_REVIEW_LOG_ITEM ON ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ZT_REVIEW_LOG_DAY ON ZT_REVIEW_LOG (STUDY_DAY)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_REVIEW_CARD (LEVEL_ID INTEGER NOT NULL, "
                       "LEVEL_TYPE INTEGER NOT NULL, STABILITY REAL, DIFFICULTY REAL, LAST_DAY TEXT, "
                       "DUE_DAY TEXT NOT NULL, REPS INTEGER NOT NULL DEFAULT 0, LAPSES INTEGER NOT NULL DEFAULT 0, "
                       "PRIMARY KEY (LEVEL_ID, LEVEL_TYPE))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ZT_REVIEW_CARD_DUE ON ZT_REVIEW_CARD (DUE_DAY)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_REVIEW_SUMS (SUMS_KEY TEXT NOT NULL, REVIEWED INTEGER NOT NULL, "
                       "KNOWN REAL NOT NULL)"),
        // The schedule is read from the collections by kind; an index of our
        // own beside the collections' table (its rows stay as they are)
        // serves that read from the index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS ZT_COLLECT_SCHEDULE ON tbl_collect (FUNCTION_TYPE, LEVEL_ID, "
                       "LEVEL_TYPE)"),

        // A running exam's clock, place and flags, so a crash can resume it.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_EXAM_SESSION (ID INTEGER PRIMARY KEY CHECK (ID = 1), "
                       "STATE INTEGER NOT NULL, SECONDS_LEFT INTEGER NOT NULL, CURRENT_NO INTEGER NOT NULL, "
                       "NOTICES INTEGER NOT NULL DEFAULT 0, STARTED TEXT, SAVED TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_EXAM_FLAG (LSID INTEGER PRIMARY KEY)"),

        // Every hand-in, its parts and its paper as the review shows it.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_EXAM_HISTORY (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "HANDED_IN_AT TEXT NOT NULL, MINUTES_USED INTEGER NOT NULL, SCORE_CENTS INTEGER NOT NULL, "
                       "SCORE_TOTAL_CENTS INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_EXAM_HISTORY_PART (HISTORY_ID INTEGER NOT NULL "
                       "REFERENCES ZT_EXAM_HISTORY (ID), ORDINAL INTEGER NOT NULL, "
                       "SUBJECT_TYPE_ID INTEGER NOT NULL, SUBJECT_TYPE_TITLE TEXT NOT NULL, "
                       "PROBLEM_TOTAL INTEGER NOT NULL, RIGHT_TOTAL INTEGER NOT NULL, "
                       "SCORE_TOTAL_CENTS INTEGER NOT NULL, SCORE_CENTS INTEGER NOT NULL, "
                       "PRIMARY KEY (HISTORY_ID, ORDINAL))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_EXAM_HISTORY_QUESTION (HISTORY_ID INTEGER NOT NULL "
                       "REFERENCES ZT_EXAM_HISTORY (ID), ORDINAL INTEGER NOT NULL, LSID INTEGER NOT NULL, "
                       "LEVEL_TYPE INTEGER NOT NULL, CAPTION TEXT, PART_TITLE TEXT, GROUP_VALUE TEXT, "
                       "LEVEL_VALUE TEXT, OPTIONS_JSON TEXT NOT NULL, USER_ANSWER TEXT, RIGHT_ANSWER TEXT, "
                       "EXPLAIN_VALUE TEXT, VERDICT INTEGER NOT NULL, FLAGGED INTEGER NOT NULL, "
                       "PRIMARY KEY (HISTORY_ID, ORDINAL))"),

        // The statistics' running sums over the answer log.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_STATS_MARK (LOG_ID INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_STATS_BANK (SIGNATURE TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_STATS_DAY (STUDY_DAY TEXT NOT NULL, KIND INTEGER NOT NULL, "
                       "ANSWERS INTEGER NOT NULL, RIGHT_ANSWERS INTEGER NOT NULL, PRIMARY KEY (STUDY_DAY, KIND))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_STATS_PACE (STUDY_DAY TEXT NOT NULL, KIND INTEGER NOT NULL, "
                       "SECONDS INTEGER NOT NULL, ANSWERS INTEGER NOT NULL, PRIMARY KEY (STUDY_DAY, KIND, SECONDS))"),
        // Medians read the seconds of a range kind by kind in ascending
        // order: this index serves that read alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS ZT_STATS_PACE_KIND ON ZT_STATS_PACE (KIND, SECONDS, STUDY_DAY, "
                       "ANSWERS)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_STATS_ITEM (KIND INTEGER NOT NULL, LEVEL_ID INTEGER NOT NULL, "
                       "ANSWERS INTEGER NOT NULL, LAST_LOG_ID INTEGER NOT NULL, LAST_RIGHT INTEGER NOT NULL, "
                       "TREE_ID INTEGER, PRIMARY KEY (KIND, LEVEL_ID))"),
        // Chapters are summed from this index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS ZT_STATS_ITEM_CHAPTER ON ZT_STATS_ITEM (TREE_ID, LAST_RIGHT)"),
        // The sums are the log's, made again from it at will; a file that
        // had only some of their tables would otherwise go on from its mark
        // with the new ones empty.
        QStringLiteral("DELETE FROM ZT_STATS_MARK"),
    };
}

const std::vector<SchemaStep> &steps()
{
    // Step 1 gathers what earlier versions made as each table was first
    // needed: a file of theirs holds any subset of it, so every statement
    // there keeps IF NOT EXISTS. Later steps are written for the version
    // before them alone.
    static const std::vector<SchemaStep> all = {
        {1, "tables of the answer log, the exam and the statistics", ownTablesBeforeVersions()},
        // The memory model's weights in use for this candidate and what the
        // last fit of them to the answer log found: one row.
        {2, "the memory model's fitted weights",
         {QStringLiteral("CREATE TABLE ZT_STUDY_WEIGHTS (ID INTEGER PRIMARY KEY CHECK (ID = 1), WEIGHTS TEXT NOT NULL, "
                         "FITTED INTEGER NOT NULL, RECALL_ANSWERS INTEGER NOT NULL, FIT_WEIGHTS TEXT, "
                         "DEFAULT_LOG_LOSS REAL, FIT_LOG_LOSS REAL, FITTED_AT TEXT NOT NULL)")}},
        // The exam-day score forecast as it stood on each study day: the
        // statistics draw it over time.
        {3, "the exam-day score forecast of each study day",
         {QStringLiteral("CREATE TABLE ZT_STUDY_FORECAST (STUDY_DAY TEXT PRIMARY KEY, EXAM_DAY TEXT NOT NULL, "
                         "EXPECTED REAL NOT NULL, LOW REAL NOT NULL, HIGH REAL NOT NULL, PAPER_POINTS REAL NOT NULL, "
                         "KEPT_AT TEXT NOT NULL)")}},
        // Pictures the questions show, brought in with imported questions:
        // named in the questions' HTML by their content's hash
        // (store/Media.h), so the same picture is kept once.
        {4, "pictures of the questions",
         {QStringLiteral("CREATE TABLE ZT_MEDIA (ID INTEGER PRIMARY KEY, NAME TEXT NOT NULL, MIME_TYPE TEXT NOT NULL, "
                         "BYTES BLOB NOT NULL, CONTENT_HASH TEXT NOT NULL UNIQUE)")}},
        // Where the search index stands behind the questions: an import
        // commits its rows without their index documents, which are added
        // after it; until then this row names the first row the index lacks,
        // and the search reads the question tables themselves. It stays
        // through a crash, and the next open finishes the index.
        {5, "how far the search index is behind the questions",
         {QStringLiteral("CREATE TABLE ZT_SEARCH_BEHIND (ID INTEGER PRIMARY KEY CHECK (ID = 1), "
                         "FROM_LEVEL_ID INTEGER NOT NULL)")}},
        // Each kept forecast part by part of the paper, so the statistics
        // show the parts of the forecast they draw without working it out
        // again from the whole log.
        {6, "the paper's parts of each kept exam-day forecast",
         {QStringLiteral("CREATE TABLE ZT_STUDY_FORECAST_PART (STUDY_DAY TEXT NOT NULL, PART INTEGER NOT NULL, "
                         "TITLE TEXT NOT NULL, POINTS REAL NOT NULL, EXPECTED REAL NOT NULL, "
                         "PRIMARY KEY (STUDY_DAY, PART))")}},
    };
    return all;
}

void setVersion(Database &db, int version)
{
    // PRAGMA takes no bound parameters; the number is ours, never outside text.
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

} // namespace

std::span<const SchemaStep> schemaSteps()
{
    return steps();
}

int currentSchemaVersion()
{
    return steps().back().version;
}

int schemaVersion(const Database &db)
{
    Statement st = db.prepare(QStringLiteral("PRAGMA user_version"));
    return st.next() ? static_cast<int>(st.integer(0)) : 0;
}

bool upgradeSchema(Database &db)
{
    const int from = schemaVersion(db);
    if (from >= currentSchemaVersion()) {
        if (from > currentSchemaVersion())
            qCWarning(lcStore) << "database" << db.path() << "is at schema" << from << "; this program knows up to"
                               << currentSchemaVersion();
        return true;
    }
    if (db.isReadOnly()) {
        qCWarning(lcStore) << "database" << db.path() << "is read-only; left at schema" << from;
        return false;
    }
    for (const SchemaStep &step : steps()) {
        if (step.version <= from)
            continue;
        Transaction tx(db);
        for (const QString &sql : step.statements)
            db.exec(sql);
        setVersion(db, step.version);
        tx.commit();
        qCInfo(lcStore) << "database" << db.path() << "schema" << step.version << ":" << step.purpose;
    }
    return true;
}

} // namespace store
