/*
 * Marks Hollisfer's classes for export when building it, import otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(HOLLISFER_LIBRARY)
#define HOLLISFER_EXPORT Q_DECL_EXPORT
#else
#define HOLLISFER_EXPORT Q_DECL_IMPORT
#endif
