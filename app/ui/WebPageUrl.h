#pragma once

#include <QString>
#include <QUrl>

// The address of a page of the maker's web site: the configured web base and the path,
// joined with exactly one slash whether or not either side brings one.
QUrl webPageUrl(const QString &path);
