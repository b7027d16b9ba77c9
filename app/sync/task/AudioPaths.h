#pragma once

#include <QString>

namespace AudioPaths {

// path with its final suffix (such as ".pcm") replaced by replacement; replacement appended
// when path does not end in suffix. Folder names are never touched.
inline QString withSuffixReplaced(const QString &path, const QString &suffix, const QString &replacement)
{
    if (path.endsWith(suffix))
        return path.left(path.size() - suffix.size()) + replacement;
    return path + replacement;
}

} // namespace AudioPaths
