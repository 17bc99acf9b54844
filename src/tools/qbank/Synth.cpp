/*
 * Builds a synthetic question bank in memory from a seed. Every random choice comes from one
 * SplitMix64 stream read in a fixed order, so a given seed gives the same Bank each run.
 * synthesize drives a Generator through headings, syllabus, top nodes and benchmark chapters, then
 * the optional big and wide chapters, then the chapters of each node kind. Each chapter function
 * adds one tree node through chapter(), then rows through row() and its helpers. Level and option
 * ids come from counters kept across the whole bank, and question codes from the chapter's own
 * counter. Group rows are written before the sub-questions that point to them through upper.
 */
#include "tools/qbank/Synth.h"

#include "store/Codes.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace qbank {

// Adds a fixed step to the state, then mixes the sum with three xor-shift-and-multiply rounds. The
// state itself only ever advances by the step.
quint64 SplitMix64::next()
{
    quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// n must be positive; the result lies from 0 to n-1.
int SplitMix64::below(int n)
{
    return static_cast<int>(next() % static_cast<quint64>(n));
}

namespace {

// Question-type configs, the same numbers as the demo bank's.
enum Config : qint64 {
    // headings() registers each config as 100 plus its subject type id, so A1 is the config of
    // type 1 and Reading that of type 8.
    A1 = 101,
    A2 = 102,
    A3 = 103,
    X = 104,
    B1 = 105,
    Case = 106,
    Essay = 107,
    Reading = 108,
};

// pick draws one entry from these lists. The drug and phrase lists also supply option texts and
// sentence parts.
const char *const kDrugs[] = {"阿莫西林", "头孢呋辛", "阿奇霉素", "左氧氟沙星", "万古霉素", "甲硝唑", "氟康唑",
                              "阿司匹林", "氯吡格雷", "华法林", "肝素", "硝苯地平", "氨氯地平", "卡托普利",
                              "缬沙坦", "美托洛尔", "呋塞米", "氢氯噻嗪", "螺内酯", "地高辛", "胺碘酮",
                              "阿托伐他汀", "二甲双胍", "格列美脲", "胰岛素", "阿卡波糖", "左甲状腺素",
                              "泼尼松", "地塞米松", "布洛芬", "对乙酰氨基酚", "吗啡", "曲马多", "地西泮",
                              "苯妥英钠", "卡马西平", "丙戊酸钠", "氟西汀", "奥美拉唑", "雷尼替丁",
                              "沙丁胺醇", "孟鲁司特", "氯雷他定", "甲氨蝶呤", "环磷酰胺", "顺铂"};
const char *const kTopics[] = {"作用机制", "药动学特点", "主要不良反应", "禁忌证", "相互作用", "临床用途",
                               "用法用量", "贮藏条件", "剂型特点", "用药监护要点"};
const char *const kPhrases[] = {"可抑制细菌细胞壁合成", "口服吸收良好", "主要经肝脏代谢", "以原形经肾排泄",
                                "血浆蛋白结合率高", "半衰期较长", "可透过血脑屏障", "有首过效应",
                                "长期使用可致依赖", "需监测血药浓度", "与食物同服可减少胃肠道反应",
                                "孕妇禁用", "儿童慎用", "可引起低钾血症", "可引起干咳", "可致踝部水肿",
                                "可致横纹肌溶解", "过量可致肝损伤", "须避光密闭保存", "应在餐前服用",
                                "可抑制CYP3A4", "可诱导肝药酶", "治疗窗窄", "属于时间依赖型抗菌药",
                                "属于浓度依赖型抗菌药", "停药时应逐渐减量", "首剂可致低血压"};
const char *const kDiseases[] = {"社区获得性肺炎", "高血压", "2型糖尿病", "心房颤动", "心力衰竭", "哮喘",
                                 "消化性溃疡", "癫痫", "抑郁症", "类风湿关节炎", "甲状腺功能减退症",
                                 "高脂血症", "痛风", "幽门螺杆菌感染", "深静脉血栓"};

// Fills one Bank only by appending. Level ids and option question ids run across all chapters,
// m_serial numbers the stems, and each Chapter keeps its own code counter. Because every text and
// answer draws from m_rng, the order of calls decides the whole bank.
class Generator {
public:
    Generator(Bank &bank, quint64 seed) : m_bank(bank), m_rng(seed) {}

    void headings();
    void syllabus();
    void topNodes();
    void wideNode(int chapters);
    void singleChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions);
    void multipleChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions);
    void caseChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions);
    void exerciseChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions);
    void benchmarkExercise();
    void subjectiveChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions);
    void sharedOptionChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions);
    void readingChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions);

private:
    // code is the last question number used in the chapter. Group and heading rows read it without
    // advancing it.
    struct Chapter {
        qint64 treeId = 0;
        int kind = 0;
        qint64 subject = 0;
        qint64 code = 0;
    };

    Chapter chapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int kind);
    // The list must not be empty, since below needs a positive count.
    QString pick(const char *const *list, std::size_t n) { return QString::fromUtf8(list[m_rng.below(static_cast<int>(n))]); }
    // Deduces the length of a fixed array, so callers pass only the array.
    template <std::size_t N>
    QString pick(const char *const (&list)[N])
    {
        return pick(list, N);
    }
    QString sentence(int minParts, int maxParts);
    QString stem();
    QString explanation();

    // Rows. A group row takes the number of its first question, as in the
    // demo bank, so the chapter's count is its last question's number.
    LevelRow row(Chapter &ch, qint64 config, const QString &value);
    qint64 optionQuestion(Chapter &ch, qint64 config, std::optional<qint64> upper, QVariant rowKind, int options,
                          int rights);
    qint64 group(Chapter &ch, qint64 config, QVariant rowKind, const QString &value,
                 std::optional<qint64> answerCount = std::nullopt);
    qint64 freeText(Chapter &ch, qint64 config, std::optional<qint64> upper, QVariant rowKind);
    qint64 dropDown(Chapter &ch, qint64 config, qint64 upper, QVariant rowKind, int letters,
                    std::optional<qint64> ownCount);

    // Row-kind blocks of exercise chapters; each returns the rows it added.
    int exerciseGroup(Chapter &ch, int rowKind, int subs);

    Bank &m_bank;
    SplitMix64 m_rng;
    // Each row takes the next level id, from 1 upward, across the whole bank.
    qint64 m_nextLevel = 1;
    // Numbers option rows across the whole bank, independently of level ids.
    qint64 m_nextQuestion = 1;
    // Counts stems, so each synthetic stem carries its own tag number.
    qint64 m_serial = 0;
};

// Each part is a drug name followed by a phrase; the parts are joined with a full-width comma.
QString Generator::sentence(int minParts, int maxParts)
{
    const int parts = m_rng.between(minParts, maxParts);
    QStringList out;
    for (int i = 0; i < parts; ++i)
        out << pick(kDrugs) + pick(kPhrases);
    return out.join(QStringLiteral("，"));
}

// One of four templates is chosen with below(4). m_serial is raised first, so the first stem is
// numbered 1. Only the last template is wrapped in a paragraph tag.
QString Generator::stem()
{
    ++m_serial;
    switch (m_rng.below(4)) {
    case 0:
        // arg(m_serial) fills %1 first, so the two-string arg then fills the lowest markers left,
        // %2 and %3.
        return QStringLiteral("【合成%1】下列关于%2%3的叙述，正确的是").arg(m_serial).arg(pick(kDrugs), pick(kTopics));
    case 1:
        return QStringLiteral("【合成%1】患者，%2岁，诊断为%3，%4。宜选用的药物是")
            .arg(m_serial)
            .arg(m_rng.between(18, 85))
            .arg(pick(kDiseases), sentence(1, 2));
    case 2:
        return QStringLiteral("【合成%1】%2的%3不包括").arg(m_serial).arg(pick(kDrugs), pick(kTopics));
    default:
        return QStringLiteral("<p>【合成%1】治疗%2时，关于%3的用药监护，下列说法错误的是</p>")
            .arg(m_serial)
            .arg(pick(kDiseases), pick(kDrugs));
    }
}

// Out of ten draws, one gives the short text, one a null string and eight give two paragraphs.
QString Generator::explanation()
{
    switch (m_rng.below(10)) {
    case 0:
        return QStringLiteral("略");
    case 1:
        return QString(); // NULL
    default:
        return QStringLiteral("<p>%1。</p><p>%2。</p>").arg(sentence(1, 3), sentence(1, 2));
    }
}

// The subject is 1 + treeId % 4, so 1 to 4 for non-negative ids; tree id 10 gives subject 3. The
// Chapter returned starts with code 0.
Generator::Chapter Generator::chapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int kind)
{
    const qint64 subject = 1 + (treeId % 4);
    m_bank.tree.push_back({treeId, parent, title, order, kind, subject});
    return {treeId, kind, subject, 0};
}

// Takes the next level id and draws an explanation. Code, upper and row kind are left for the
// caller to set.
LevelRow Generator::row(Chapter &ch, qint64 config, const QString &value)
{
    LevelRow r;
    r.nodeKind = ch.kind;
    r.levelId = m_nextLevel++;
    r.treeId = ch.treeId;
    r.value = value;
    r.explain = explanation();
    r.config = config;
    r.subject = ch.subject;
    return r;
}

// The stem is drawn before the right letters, and the level row is appended before its options.
qint64 Generator::optionQuestion(Chapter &ch, qint64 config, std::optional<qint64> upper, QVariant rowKind, int options,
                                 int rights)
{
    LevelRow r = row(ch, config, stem());
    r.code = ++ch.code;
    r.upper = upper;
    r.rowKind = rowKind;
    m_bank.levels.push_back(r);
    // `rights` distinct right letters.
    std::array<bool, 26> right{};
    // Draws again until `rights` distinct letters are marked. rights must not exceed options, and
    // options must not exceed 26, or the loop cannot finish or the array is overrun.
    for (int placed = 0; placed < rights;) {
        const int i = m_rng.below(options);
        if (!right[static_cast<std::size_t>(i)]) {
            right[static_cast<std::size_t>(i)] = true;
            ++placed;
        }
    }
    // Options are lettered from A with one question id each; a right option is flagged 1 and the
    // others 0. Example: options 5 and rights 1 give A to E with exactly one flag set.
    for (int i = 0; i < options; ++i)
        m_bank.options.push_back({ch.kind, m_nextQuestion++, r.levelId, QString(QChar(u'A' + i)),
                                  pick(kDrugs) + pick(kPhrases), right[static_cast<std::size_t>(i)] ? 1 : 0});
    return r.levelId;
}

// The group takes the number its first sub-question will get, without advancing the counter.
// Example: with ch.code at 7 the group gets 8, and the next ++ch.code also gives 8. upper marks it
// as a group row.
qint64 Generator::group(Chapter &ch, qint64 config, QVariant rowKind, const QString &value,
                        std::optional<qint64> answerCount)
{
    LevelRow r = row(ch, config, value);
    r.code = ch.code + 1;
    r.upper = store::kGroupRow;
    r.rowKind = rowKind;
    r.answerCount = answerCount;
    m_bank.levels.push_back(r);
    return r.levelId;
}

// The explanation drawn by row() is replaced by a reference answer. The draw still consumes random
// numbers, so later rows depend on it.
qint64 Generator::freeText(Chapter &ch, qint64 config, std::optional<qint64> upper, QVariant rowKind)
{
    LevelRow r = row(ch, config, stem() + QStringLiteral("？请简述理由。"));
    r.code = ++ch.code;
    r.upper = upper;
    r.rowKind = rowKind;
    r.explain = QStringLiteral("<p>参考答案：%1。</p>").arg(sentence(2, 4));
    m_bank.levels.push_back(r);
    return r.levelId;
}

// The answer is one letter drawn from the first `letters` letters. No option rows are written; the
// choices live in the parent row's text.
qint64 Generator::dropDown(Chapter &ch, qint64 config, qint64 upper, QVariant rowKind, int letters,
                           std::optional<qint64> ownCount)
{
    LevelRow r = row(ch, config, stem());
    r.code = ++ch.code;
    r.upper = upper;
    r.rowKind = rowKind;
    r.answerCount = ownCount;
    r.answer = QString(QChar(u'A' + m_rng.below(letters)));
    m_bank.levels.push_back(r);
    return r.levelId;
}

// Eight subject types, each paired with config 100 + id, followed by four paper parts and the
// subject row.
void Generator::headings()
{
    const std::array<std::pair<qint64, const char *>, 8> types{{
        {1, "A1型题（单句型最佳选择题）"},
        {2, "A2型题（病历摘要型最佳选择题）"},
        {3, "A3/A4型题（病例组型最佳选择题）"},
        {4, "X型题（多项选择题）"},
        {5, "B1型题（标准配伍题）"},
        {6, "案例分析题（不定项选择题）"},
        {7, "简答题"},
        {8, "综合分析题（资料阅读）"},
    }};
    for (const auto &[id, title] : types) {
        m_bank.subjectTypes.push_back({id, QString::fromUtf8(title)});
        m_bank.configs.push_back({100 + id, id});
    }
    m_bank.problemTypes = {
        {1, 1, QStringLiteral("A1型题（单句型最佳选择题）"), store::PaperKind::Single},
        {2, 8, QStringLiteral("B1型题（标准配伍题）"), store::PaperKind::SharedOptionSub},
        {3, 3, QStringLiteral("A3/A4型题（病例组型最佳选择题）"), store::PaperKind::SharedStemSub},
        {4, 7, QStringLiteral("案例分析题（不定项选择题）"), store::PaperKind::CaseAnalysisSub},
    };
    m_bank.kemu = KemuRow{QStringLiteral("医药中级（合成题库）"), QStringLiteral("yiyao")};
}

// 4 units of 5 sections of 6 leaves give 144 outline rows, the 120 leaves each with a text. Ids go
// depth-first from 1: unit 1 is 1, its first section 2, that section's leaves 3 to 8, and the next
// section 9.
void Generator::syllabus()
{
    qint64 id = 0;
    for (int a = 1; a <= 4; ++a) {
        const qint64 top = ++id;
        m_bank.outline.push_back({top, std::nullopt, QStringLiteral("第%1单元（合成）").arg(a)});
        for (int b = 1; b <= 5; ++b) {
            const qint64 mid = ++id;
            m_bank.outline.push_back({mid, top, QStringLiteral("%1.%2 %3").arg(a).arg(b).arg(pick(kDiseases))});
            for (int c = 1; c <= 6; ++c) {
                const qint64 leaf = ++id;
                m_bank.outline.push_back(
                    {leaf, mid, QStringLiteral("%1.%2.%3 %4%5").arg(a).arg(b).arg(c).arg(pick(kDrugs), pick(kTopics))});
                m_bank.outlineTexts.push_back(
                    {leaf, QStringLiteral("<p><b>要求：</b>掌握。</p><p>%1。</p><p>%2。</p>").arg(sentence(3, 5), sentence(2, 4))});
            }
        }
    }
}

// Tree order 9 places the wide node after the benchmark node (1) and the seven kind nodes (2 to 8)
// that topNodes adds.
void Generator::wideNode(int chapters)
{
    m_bank.tree.push_back(
        {kSynthWideNode, kSynthTopNode, QStringLiteral("基准：%1个章节").arg(chapters), 9, 0, 1});
}

// The synthetic top node hangs under store::kTopNode, with the benchmark node first and then one
// node per kind. These nodes have kind 0 and subject 1.
void Generator::topNodes()
{
    m_bank.tree.push_back({kSynthTopNode, store::kTopNode, QStringLiteral("医药中级（合成题库）"), 1, 0, 1});
    m_bank.tree.push_back({kSynthBenchmarkNode, kSynthTopNode, QStringLiteral("基准章节"), 1, 0, 1});
    const std::array<std::pair<int, const char *>, 7> nodes{{
        {store::NodeKind::Single, "单选题"},
        {store::NodeKind::Multiple, "多选题"},
        {store::NodeKind::CaseGroup, "共用题干与案例分析题"},
        {store::NodeKind::Exercise, "综合练习"},
        {store::NodeKind::Subjective, "简答题"},
        {store::NodeKind::SharedOption, "配伍选择题"},
        {store::NodeKind::Reading, "资料阅读题"},
    }};
    qint64 order = 2;
    for (const auto &[kind, title] : nodes)
        m_bank.tree.push_back({synthKindNode(kind), kSynthTopNode, QString::fromUtf8(title), order++, 0, 1});
}

// Example: 300 questions give 300 − 60 = 240 A1 questions, then 60 A2. Below 5 questions,
// questions / 5 is 0, so all are A1.
void Generator::singleChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions)
{
    Chapter ch = chapter(treeId, parent, title, order, store::NodeKind::Single);
    // The last fifth are case-summary questions: a second type heading.
    for (int i = 0; i < questions; ++i)
        optionQuestion(ch, i < questions - questions / 5 ? A1 : A2, std::nullopt, QVariant(), 5, 1);
}

// Each question has five options, of which two to four are right.
void Generator::multipleChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions)
{
    Chapter ch = chapter(treeId, parent, title, order, store::NodeKind::Multiple);
    for (int i = 0; i < questions; ++i)
        optionQuestion(ch, X, std::nullopt, QVariant(), 5, m_rng.between(2, 4));
}

// Groups alternate, starting with a shared stem: shared-stem groups use A3 with five options and
// one right, case groups use six to eight options with one to three right. The last group is
// trimmed to what is left, so it may be smaller than its usual minimum. Group rows are not counted
// in `questions`.
void Generator::caseChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions)
{
    Chapter ch = chapter(treeId, parent, title, order, store::NodeKind::CaseGroup);
    bool sharedStem = true;
    for (int done = 0; done < questions; sharedStem = !sharedStem) {
        const int subs = std::min(m_rng.between(sharedStem ? 2 : 3, 5), questions - done);
        const qint64 kind = sharedStem ? store::CaseRowKind::SharedStem : store::CaseRowKind::CaseAnalysis;
        const qint64 config = sharedStem ? A3 : Case;
        const qint64 g = group(ch, config, kind, QStringLiteral("<p>（%1）%2</p>").arg(pick(kDiseases), sentence(3, 5)));
        for (int s = 0; s < subs; ++s) {
            if (sharedStem)
                optionQuestion(ch, config, g, kind, 5, 1);
            else
                optionQuestion(ch, config, g, kind, m_rng.between(6, 8), m_rng.between(1, 3));
        }
        done += subs;
    }
}

// The default branch serves SharedOption and any other value. The count returned includes the
// group row itself.
int Generator::exerciseGroup(Chapter &ch, int rowKind, int subs)
{
    using namespace store::ExerciseRowKind;
    switch (rowKind) {
    case GroupSingle: {
        const qint64 g = group(ch, A3, GroupSingle, QStringLiteral("<p>%1</p>").arg(sentence(3, 5)));
        for (int s = 0; s < subs; ++s)
            optionQuestion(ch, A3, g, GroupSingle, 5, 1);
        break;
    }
    case GroupMultiple: {
        const qint64 g = group(ch, Case, GroupMultiple, QStringLiteral("<p>%1</p>").arg(sentence(3, 5)));
        for (int s = 0; s < subs; ++s)
            optionQuestion(ch, Case, g, GroupMultiple, m_rng.between(6, 8), m_rng.between(1, 3));
        break;
    }
    case Subjective: {
        const qint64 g = group(ch, Essay, Subjective, QStringLiteral("<p>%1</p>").arg(sentence(3, 5)));
        for (int s = 0; s < subs; ++s)
            freeText(ch, Essay, g, Subjective);
        break;
    }
    default: {
        QStringList list;
        // The shared options are lettered A to E, and the group records an answer count of 5 to
        // match.
        for (int i = 0; i < 5; ++i)
            list << QStringLiteral("%1．%2").arg(QChar(u'A' + i)).arg(pick(kDrugs));
        const qint64 g = group(ch, B1, SharedOption, QStringLiteral("<p>%1</p>").arg(list.join(QStringLiteral("<br/>"))), 5);
        for (int s = 0; s < subs; ++s)
            dropDown(ch, B1, g, SharedOption, 5, std::nullopt);
        break;
    }
    }
    return subs + 1;
}

// Out of ten rolls, 0 to 3 give a single-choice row, 4 and 5 a multiple-choice row, and 6 to 9 one
// of the four group kinds, indexed by roll − 6. Stand-alone rows get upper 0 rather than the
// group-row mark. A group is trimmed to the questions left.
void Generator::exerciseChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions)
{
    using namespace store::ExerciseRowKind;
    Chapter ch = chapter(treeId, parent, title, order, store::NodeKind::Exercise);
    for (int done = 0; done < questions;) {
        const int roll = m_rng.below(10);
        if (roll < 4) {
            optionQuestion(ch, A1, 0, Single, 5, 1);
            ++done;
        } else if (roll < 6) {
            optionQuestion(ch, X, 0, Multiple, 5, m_rng.between(2, 4));
            ++done;
        } else {
            static constexpr int kGroups[] = {GroupSingle, GroupMultiple, Subjective, SharedOption};
            const int subs = std::min(m_rng.between(2, 4), questions - done);
            exerciseGroup(ch, kGroups[roll - 6], subs);
            done += subs;
        }
    }
}

// The blocks come in a fixed order with no random choice of kind, so the chapter's shape is the
// same for every seed; only texts and answers vary. The chapter sits second under the benchmark
// node.
void Generator::benchmarkExercise()
{
    using namespace store::ExerciseRowKind;
    Chapter ch = chapter(kSynthExerciseChapter, kSynthBenchmarkNode,
                         QStringLiteral("基准：综合练习（300行，各行类型俱全）"), 2, store::NodeKind::Exercise);
    // 100 + 50 + 10x5 + 5x4 + 6x5 + 10x5 = 300 rows, numbered in display order.
    for (int i = 0; i < 100; ++i)
        optionQuestion(ch, A1, 0, Single, 5, 1);
    for (int i = 0; i < 50; ++i)
        optionQuestion(ch, X, 0, Multiple, 5, m_rng.between(2, 4));
    for (int i = 0; i < 10; ++i)
        exerciseGroup(ch, GroupSingle, 4);
    for (int i = 0; i < 5; ++i)
        exerciseGroup(ch, Subjective, 3);
    for (int i = 0; i < 6; ++i)
        exerciseGroup(ch, GroupMultiple, 4);
    for (int i = 0; i < 10; ++i)
        exerciseGroup(ch, SharedOption, 4);
}

// One roll in five gives a stand-alone free-text question with upper 0. Otherwise a group of one
// to three free-text questions is written, with no row kind.
void Generator::subjectiveChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions)
{
    Chapter ch = chapter(treeId, parent, title, order, store::NodeKind::Subjective);
    for (int done = 0; done < questions;) {
        if (m_rng.below(5) == 0) {
            freeText(ch, Essay, 0, QVariant());
            ++done;
            continue;
        }
        const int subs = std::min(m_rng.between(1, 3), questions - done);
        const qint64 g = group(ch, Essay, QVariant(), QStringLiteral("<p>%1</p>").arg(sentence(3, 5)));
        for (int s = 0; s < subs; ++s)
            freeText(ch, Essay, g, QVariant());
        done += subs;
    }
}

// Each group lists five drug names lettered A to E and holds three to five drop-downs, the last
// group trimmed to what is left.
void Generator::sharedOptionChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions)
{
    Chapter ch = chapter(treeId, parent, title, order, store::NodeKind::SharedOption);
    for (int done = 0; done < questions;) {
        const int subs = std::min(m_rng.between(3, 5), questions - done);
        QStringList list;
        for (int i = 0; i < 5; ++i)
            list << QStringLiteral("%1．%2").arg(QChar(u'A' + i)).arg(pick(kDrugs));
        const qint64 g = group(ch, B1, QVariant(), QStringLiteral("<p>%1</p>").arg(list.join(QStringLiteral("<br/>"))), 5);
        for (int s = 0; s < subs; ++s)
            dropDown(ch, B1, g, QVariant(), 5, std::nullopt);
        done += subs;
    }
}

// Three levels: a passage group, up to two lettered heading rows under it, and under each heading
// two or three drop-downs whose answer count equals the heading's four to six letters. Each
// heading is built with row() and takes ch.code + 1 like a group. Its upper points to the passage,
// not to the group-row mark, and its explanation is cleared to null. Once the question count is
// reached, the last passage may get only one heading.
void Generator::readingChapter(qint64 treeId, qint64 parent, const QString &title, qint64 order, int questions)
{
    Chapter ch = chapter(treeId, parent, title, order, store::NodeKind::Reading);
    for (int done = 0; done < questions;) {
        const qint64 passage =
            group(ch, Reading, QVariant(), QStringLiteral("<p>阅读材料：%1</p><p>%2</p>").arg(sentence(4, 6), sentence(3, 5)));
        for (int h = 0; h < 2 && done < questions; ++h) {
            const int letters = m_rng.between(4, 6);
            QStringList list;
            for (int i = 0; i < letters; ++i)
                list << QStringLiteral("%1．%2").arg(QChar(u'A' + i)).arg(pick(kPhrases));
            LevelRow heading = row(ch, Reading, list.join(QStringLiteral("&nbsp;&nbsp;")));
            heading.code = ch.code + 1;
            heading.upper = passage;
            heading.explain = QString();
            m_bank.levels.push_back(heading);
            const int subs = std::min(m_rng.between(2, 3), questions - done);
            for (int s = 0; s < subs; ++s)
                dropDown(ch, Reading, heading.levelId, QVariant(), letters, letters);
            done += subs;
        }
    }
}

} // namespace

// The order of calls is fixed, and every call draws from the same stream. Moving a call changes
// every later draw, so the same seed would give a different bank.
Bank synthesize(const SynthOptions &options)
{
    Bank bank;
    Generator gen(bank, options.seed);
    gen.headings();
    gen.syllabus();
    gen.topNodes();
    // The benchmark single chapter comes first under the benchmark node, with kSynthBenchmarkSize
    // questions.
    gen.singleChapter(kSynthSingleChapter, kSynthBenchmarkNode, QStringLiteral("基准：单选题（300题，每题5个选项）"), 1,
                      kSynthBenchmarkSize);
    gen.benchmarkExercise();

    using Fill = void (Generator::*)(qint64, qint64, const QString &, qint64, int);
    // Pairs each node kind with the function that fills its chapters. The wide chapters cycle
    // through this order, and the per-kind loop below walks it.
    const std::array<std::pair<int, Fill>, 7> kinds{{
        {store::NodeKind::Single, &Generator::singleChapter},
        {store::NodeKind::Multiple, &Generator::multipleChapter},
        {store::NodeKind::CaseGroup, &Generator::caseChapter},
        {store::NodeKind::Exercise, &Generator::exerciseChapter},
        {store::NodeKind::Subjective, &Generator::subjectiveChapter},
        {store::NodeKind::SharedOption, &Generator::sharedOptionChapter},
        {store::NodeKind::Reading, &Generator::readingChapter},
    }};
    if (options.bigChapter > 0)
        gen.singleChapter(kSynthBigChapter, kSynthBenchmarkNode,
                          QStringLiteral("基准：单选题（%1题）").arg(options.bigChapter), 3, options.bigChapter);
    if (options.wideChapters > 0) {
        gen.wideNode(options.wideChapters);
        for (int n = 1; n <= options.wideChapters; ++n) {
            // Wide chapter n uses kind (n − 1) % 7, so chapter 8 is single-choice again.
            const Fill fill = kinds[static_cast<std::size_t>(n - 1) % kinds.size()].second;
            (gen.*fill)(synthWideChapter(n), kSynthWideNode, QStringLiteral("多章节第%1章（合成）").arg(n), n,
                        kSynthWideChapterSize);
        }
    }
    // A negative question count is treated as zero, leaving only the per-kind minimum.
    const qint64 total = std::max<qint64>(options.questions, 0);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        // The remainder goes to the first kinds. Example: 100 questions give 100 / 7 = 14 with 2
        // left over, so the first two kinds get 15 and the other five get 14.
        const qint64 share = total / 7 + (static_cast<qint64>(k) < total % 7 ? 1 : 0);
        // Each kind gets at least kSynthMinimumPerKind questions, even when the share is smaller.
        qint64 left = std::max<qint64>(share, kSynthMinimumPerKind);
        // The share is cut into chapters of at most kSynthChapterSize questions, numbered from 1
        // within each kind. With a chapter size of 20, 45 questions would give chapters of 20, 20
        // and 5. Group and heading rows come on top of these counts.
        for (int n = 1; left > 0; ++n) {
            const int size = static_cast<int>(std::min<qint64>(left, kSynthChapterSize));
            (gen.*kinds[k].second)(synthChapter(kinds[k].first, n), synthKindNode(kinds[k].first),
                                   QStringLiteral("第%1章（合成）").arg(n), n, size);
            left -= size;
        }
    }
    return bank;
}

} // namespace qbank
