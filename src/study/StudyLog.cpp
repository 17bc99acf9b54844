/*
 * Defines the study logging category; by default, only warnings and above show.
 */
#include "study/StudyLog.h"

Q_LOGGING_CATEGORY(lcStudy, "zhitu.study", QtWarningMsg)
