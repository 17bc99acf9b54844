#include "study/StudyModel.h"

#include "store/Database.h"
#include "study/AnswerKey.h"
#include "study/MemoryWeights.h"
#include "study/StudyLog.h"

#include <algorithm>

namespace study {

void Pace::add(int kind, int seconds)
{
    if (seconds <= 0)
        return;
    Sum &s = m_kinds[kind];
    s.seconds += std::min(seconds, kLongest);
    s.answers += 1.0;
}

double Pace::secondsOf(int kind) const
{
    const Sum s = m_kinds.value(kind);
    return (s.seconds + kPull * kDefaultSeconds) / (s.answers + kPull);
}

StudyModel StudyModel::build(std::vector<BankQuestion> bank, Blueprint blueprint, ReviewHistory history,
                             const fsrs::Parameters &parameters, Pace pace)
{
    StudyModel m;
    m.bank = std::move(bank);
    m.blueprint = std::move(blueprint);
    m.history = std::move(history);
    m.parameters = parameters;
    m.pace = std::move(pace);
    m.memory = replayMemory(m.history, parameters);
    m.firstSight = FirstSight(m.history, m.bank);
    m.answered.assign(m.bank.size(), -1);
    // Both in key order: one pass.
    std::size_t h = 0;
    for (std::size_t i = 0; i < m.bank.size(); ++i) {
        while (h < m.history.items.size() && m.history.items[h] < m.bank[i].key)
            ++h;
        if (h < m.history.items.size() && m.history.items[h] == m.bank[i].key)
            m.answered[i] = static_cast<qint32>(h);
    }
    return m;
}

double StudyModel::chanceOn(std::size_t i, qint32 day) const
{
    const qint32 h = answered[i];
    const BankQuestion &q = bank[i];
    if (h < 0)
        return firstSight.chance(q.key.kind, q.treeId);
    const ItemMemory &mem = memory[static_cast<std::size_t>(h)];
    const double recall = fsrs::retrievability(double(std::max(day - mem.lastDay, 0)), mem.stability, parameters);
    return chanceRight(recall, q.guess);
}

bool StudyModel::answeredOn(std::size_t i, qint32 day) const
{
    const qint32 h = answered[i];
    if (h < 0)
        return false;
    const auto begin = history.day.begin() + history.first[static_cast<std::size_t>(h)];
    const auto end = history.day.begin() + history.first[static_cast<std::size_t>(h) + 1];
    return std::find(begin, end, day) != end;
}

qint32 StudyModel::lastDay(std::size_t i) const
{
    const qint32 h = answered[i];
    return h < 0 ? 0 : memory[static_cast<std::size_t>(h)].lastDay;
}

StudyModel readStudyModel(store::Database &db, const PaperRules &rules, double desiredRetention)
{
    std::vector<BankQuestion> bank = readBankQuestions(db);
    Blueprint blueprint = examBlueprint(db, rules, bank);

    // The log once, with the seconds the memory model does not read.
    std::vector<LoggedAnswer> answers;
    Pace pace;
    QHash<qint32, double> timed;
    QHash<qint32, QHash<int, int>> untimed; // day → kind → answers without seconds
    if (db.tableExists(QStringLiteral("ZT_REVIEW_LOG"))) {
        store::Statement st = db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_TYPE, "
                                                        "cast(julianday(STUDY_DAY) + 0.5 as integer), IS_RIGHT, SECONDS "
                                                        "from ZT_REVIEW_LOG order by ID"));
        while (st.next()) {
            if (st.isNull(2))
                continue;
            const int kind = bankKindOf(st.integer(1));
            const auto day = static_cast<qint32>(st.integer(2));
            answers.push_back(LoggedAnswer{ItemKey{st.integer(0), kind}, day, st.integer(3) != 0});
            if (st.isNull(4)) {
                ++untimed[day][kind];
            } else {
                const auto seconds = static_cast<int>(std::clamp<qint64>(st.integer(4), 0, Pace::kLongest));
                pace.add(kind, seconds);
                timed[day] += seconds;
            }
        }
    }
    fsrs::Parameters p;
    p.w = keptWeights(db).inUse;
    p.desiredRetention = desiredRetention;
    StudyModel m = StudyModel::build(std::move(bank), std::move(blueprint), historyOf(answers), p, pace);
    m.secondsByDay = timed;
    for (auto day = untimed.cbegin(); day != untimed.cend(); ++day)
        for (auto kind = day->cbegin(); kind != day->cend(); ++kind)
            m.secondsByDay[day.key()] += kind.value() * m.pace.secondsOf(kind.key());
    return m;
}

} // namespace study
