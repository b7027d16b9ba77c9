/*
 * Switches the library's symbols between export, while it builds, and import.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VORX_HID_LIBRARY)
#define VORX_HID_EXPORT Q_DECL_EXPORT
#else
#define VORX_HID_EXPORT Q_DECL_IMPORT
#endif
