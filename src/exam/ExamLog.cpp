/*
 * Defines the exam log category, showing warnings and worse by default.
 */
#include "exam/ExamLog.h"

Q_LOGGING_CATEGORY(lcExam, "zhitu.exam", QtWarningMsg)
