/*
 * Passes one view to the base presenter and keeps its typed pointer.
 */
#include "ui/material/MaterialAIPresenter.h"

MaterialAIPresenter::MaterialAIPresenter(IMaterialAIView *view) : SimplePresenter(view), m_view(view) {}
