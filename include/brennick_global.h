/*
 * Marks Brennick's classes for export when building it, import otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(BRENNICK_LIBRARY)
#define BRENNICK_EXPORT Q_DECL_EXPORT
#else
#define BRENNICK_EXPORT Q_DECL_IMPORT
#endif
