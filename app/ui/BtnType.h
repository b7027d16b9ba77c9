#pragma once

#include <QMetaType>

// The list a language choice came from; the numbers are those the language views compare.
enum BtnType : int {
    RecommendedBtn = 0, // the "Recommended languages" block
    VariantBtn = 1,     // the "Language variants" block
    AllListBtn = 3,     // the all-languages list, the search results or a stored selection
};

Q_DECLARE_METATYPE(BtnType)
