/*
 * Hands the view to the base presenter and keeps a typed pointer to it.
 */
#include "ui/firmware/GuidePresenter.h"

GuidePresenter::GuidePresenter(IGuideView *view) : SimplePresenter(view), m_view(view) {}
