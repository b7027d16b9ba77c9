#pragma once

#include <QString>

// The display name of a touch function of the earbuds (a TouchFunctionType value), or
// the empty text for a value without one. Names are translated once, at the first call.
QString touchFunctionName(int function);
