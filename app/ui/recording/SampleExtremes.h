#pragma once

#include <QtGlobal>

#include <cstddef>

// Widens highest and lowest to the largest and smallest of the sums a[k] + b[k] for k below
// count; without b, of the samples a[k]. Leaves both as they are when count is 0.
void widenToExtremeSums(const qint16 *a, const qint16 *b, size_t count, int &highest, int &lowest);
