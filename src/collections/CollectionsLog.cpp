/*
 * Defines the collections logging category, which shows only warnings and above by default.
 */
#include "collections/CollectionsLog.h"

Q_LOGGING_CATEGORY(lcCollections, "zhitu.collections", QtWarningMsg)
