/*
 * Defines the feedback logging category, which shows warnings and above by default.
 */
#include "feedback/FeedbackLog.h"

Q_LOGGING_CATEGORY(lcFeedback, "zhitu.feedback", QtWarningMsg)
