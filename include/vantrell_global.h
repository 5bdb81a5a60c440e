/*
 * Marks Vantrell's classes for export when building it, import otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VANTRELL_LIBRARY)
#define VANTRELL_EXPORT Q_DECL_EXPORT
#else
#define VANTRELL_EXPORT Q_DECL_IMPORT
#endif
