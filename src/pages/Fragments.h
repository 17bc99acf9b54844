#pragma once

// The HTML pieces that question pages are made of, shared by the chapter
// renderers, the exercise chapters and the collection pages. Every piece is
// appended to one growing body string; the exact text of each piece is what
// the page script and the windows' command handlers rely on (element ids,
// names, values), so none of it may change in spelling or spacing.
//
// Content (stems, options, explanations) is HTML written by the question
// bank's authors and is inserted as stored; identifiers are decimal text.

#include "store/CollectMarks.h"
#include "store/Database.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

namespace pages {

// How a question on a page takes its answer.
enum class AnswerInput {
    Radio,    // one option, judged by selectAnswer
    Checkbox, // several options, judged by selectCheckboxAnswer
    DropDown, // a letter from a list, judged by B_radio_select
    FreeText, // a text area nobody reads
    None,     // no input at all (a case group of an unknown kind)
};

// Decimal text of an identifier or number.
void appendNumber(QString &out, qint64 value);

// A LEVEL_CODE as the page shows it: decimal text, empty when not recorded.
QString codeText(const store::Statement &st, int column);

// False when the explanation is to be left out of an answer block: it
// contains "null" anywhere (case-sensitive) or is exactly "略". An empty
// explanation is shown (as an empty one).
bool explanationShown(QStringView explain);

// ---------------------------------------------------------------- titles

enum class TitleForm {
    Block,     // <div style="font-size:18px"><p><b>…</b></p></div>
    Paragraph, // <p><b>…</b></p> (free-text chapters)
};

void appendTypeTitleBlock(QString &out, QStringView title, TitleForm form);

// The type-title rule of a chapter: a title before the first row and
// wherever a row's CONFIG_ID differs from the one last titled. A CONFIG_ID
// that names no question type gets no block (an empty heading would only be
// a gap) but still counts as the type in force, so the type that follows it
// is titled again.
class TypeTitles {
public:
    TypeTitles(store::Database &db, TitleForm form);

    // Reads the row's CONFIG_ID from `configColumn` of `row`.
    void apply(QString &out, const store::Statement &row, int configColumn);

private:
    store::Statement m_title;
    TitleForm m_form;
    bool m_started = false;
    bool m_lastNull = false;
    qint64 m_last = 0;
};

// ---------------------------------------------------------------- questions

// Fragment "question box with stem": opens the `wk` box (closed by the
// caller after the answer block) and carries the `point_<code>` anchor, the
// stem and the hidden verdict `result_<id>`. Chapter pages write the stem
// at 16 px; exercise chapters at 18 px with their own spacing.
enum class StemFont { Chapter16, Exercise18 };
void appendQuestionBox(QString &out, qint64 id, QStringView code, QStringView stem, StemFont font);

// "<span id=problem_…><p>code、&nbsp&nbspstem</p><div … id="result_…"></div></span>":
// the stem of a free-text question (no box, no anchor), and of every
// question on a collection page, inside that page's own box.
void appendFreeTextStem(QString &out, qint64 id, QStringView code, QStringView stem);

// How a case sub-question takes its answer, from a LEVEL_TYPE column (the
// group's on practice pages, the sub-question's own on collection pages):
// 0 radio buttons, 1 or empty check boxes, anything else no inputs.
AnswerInput caseRowInput(const store::Statement &st, int column);

// "<div id = point_<code>></div>": where a numbered box jumps to.
void appendAnchor(QString &out, QStringView code);

// The line of a drop-down question after its anchor and list:
// "<span>code、&nbsp&nbspstem</span><div … id="result_…"></div></span>".
void appendSharedOptionStem(QString &out, qint64 id, QStringView code, QStringView stem);

// The heading above a reading passage's questions:
// "<span   style="font-size:16px" id=problem_…><p>code、&nbsp&nbsptext</p><div … id="result_…"></div></span>".
void appendReadingHeading(QString &out, qint64 id, QStringView code, QStringView text);
// The line of a reading question after its drop-down, closing the question's box:
// "<span   style="font-size:16px" id=problem_…>code、&nbsp&nbsptext<div … id="result_…"></div></span></div>".
void appendReadingQuestionLine(QString &out, qint64 id, QStringView code, QStringView text);

// What a click on an input does besides the page's own verdict.
enum class InputCommand {
    Statistics,  // also sends stat<code>_<id> to the practice window
    VerdictOnly, // collection pages: nothing else
};

// One option input (radio or check box) of question `levelId` numbered `code`.
void appendOptionInput(QString &out, AnswerInput input, InputCommand command, qint64 levelId, QStringView code,
                       qint64 optionId, QStringView letter, QStringView text);

// An option input that sends no command, for windows that show a question
// without taking its answer (notes, error feedback). `opening` is the start of
// the tag up to the name's value, as the window writes it.
void appendInertOptionInput(QString &out, QStringView opening, qint64 levelId, QStringView optionId, bool checkbox,
                            QStringView letter, QStringView text);

// Fragment "letter list": "<option value="X">X " for the first `count`
// letters of A…O (none for 0 or less, at most 15).
void appendLetterList(QString &out, qint64 count);
QString LetterList(qint64 count);

// The drop-down answer of a practice page: the list is `problem_<id>`, its
// first entry "答案 " (value "daan") is selected, a change runs
// B_radio_select and sends stat<code>_<id>.
void appendDropDown(QString &out, qint64 id, QStringView code, QStringView letters);

// The drop-down answer of a collection page, which sends no command: with
// `judged` a change runs B_radio_select, otherwise choosing a letter does
// nothing at all.
void appendCollectionDropDown(QString &out, qint64 id, QStringView letters, bool judged);

// ---------------------------------------------------------------- answer blocks

// The opening every answer block shares, up to and with its right answer:
// `<DIV style="…" id=answer_result_<id> class=Answer value="…">正确答案：…`.
void openAnswerBlock(QString &out, QStringView style, qint64 id, QStringView right);
// Of an option question: the right letters and, by the explanation rule,
// the explanation; background #CCE7F5.
void appendOptionAnswerBlock(QString &out, qint64 id, QStringView right, QStringView explain);
// Of a case sub-question that has no options: the explanation as a
// translation, always shown, no right answer.
void appendTranslationBlock(QString &out, qint64 id, QStringView explain);
// Of a free-text question: the explanation only, always shown.
void appendFreeTextAnswerBlock(QString &out, qint64 id, QStringView explain);
// Of a shared-option question of a shared-option chapter: the stored answer,
// the explanation by the rule, no background.
void appendSharedOptionAnswerBlock(QString &out, qint64 id, QStringView answer, QStringView explain);
// Of a shared-option question of an exercise chapter: the stored answer and
// always the explanation, background #eff9ff.
void appendExerciseSharedOptionAnswerBlock(QString &out, qint64 id, QStringView answer, QStringView explain);
// Of a three-level reading question: answer and explanation, #eff9ff, and
// no stray table tags.
void appendReadingAnswerBlock(QString &out, qint64 id, QStringView answer, QStringView explain);

// ---------------------------------------------------------------- options

// Reads a question's options in letter order from one option table, appends
// an input per option (none for AnswerInput::None) and collects the right
// letters. The statement is prepared once and rebound per question.
class OptionReader {
public:
    // `optionTable` is one of the ICOM_*_QUESTION_TABLE names.
    OptionReader(store::Database &db, const char *optionTable);

    struct Result {
        QString right; // letters of the right options, in letter order
        int options = 0;
    };
    Result append(QString &out, qint64 levelId, QStringView code, AnswerInput input, InputCommand command);

private:
    store::Statement m_st;
    int m_id = -1;
    int m_code = -1;
    int m_value = -1;
    int m_right = -1;
};

// ---------------------------------------------------------------- button row

// The button row under a question with its captions read from the collection
// table: "取消收藏" when the question is a favourite under `levelType`, else
// "收藏本题"; "查看笔记" when it has a study note under `levelType`, else
// "添加笔记". The favourites and notes filed under the level type are read
// once per page, and each of the (at most four) label pairs' rows is built
// once with BuildButtonRow and then filled in per question.
class ButtonRows {
public:
    ButtonRows(store::Database &db, qint64 levelType);

    bool isFavourite(qint64 levelId) const { return m_marks.favourites.contains(levelId); }
    bool hasNote(qint64 levelId) const { return m_marks.notes.contains(levelId); }
    void append(QString &out, qint64 levelId);

private:
    store::CollectMarks m_marks;
    // Per label pair: the row's text around each place the id goes; empty
    // until the pair is first needed.
    std::array<QStringList, 4> m_rows;
};

} // namespace pages
