/*
 * Gives the panel interface's virtual destructor its one out-of-line definition.
 */
#include "print/print_status_panel.h"

PrintStatusPanel::~PrintStatusPanel() = default;
