/*
 * Defines the UI log category; by default only warnings and above show.
 */
#include "ui/UiLog.h"

Q_LOGGING_CATEGORY(lcUi, "zhitu.ui", QtWarningMsg)
