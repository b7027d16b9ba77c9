/*
 * Anchors the virtual destructor that lets beans be deleted as AttrBean pointers.
 */
#include "AttrBean.h"

AttrBean::~AttrBean() = default;
