/*
 * Defines the drawing interface's virtual destructor out of line.
 */
#include "view/display_surface.h"

DisplaySurface::~DisplaySurface() = default;
