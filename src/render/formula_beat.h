#pragma once
// A formula in a condition may run for about a second, and an element or a
// section may hold several. Before each one this thread's heartbeat beats
// (and inside it too, through the formula's instruction hook): the drawing's
// (PageDrawingScope) while pages are drawn, the layout's
// (LayoutHeartbeatScope) while they are laid out and subreports recorded.

// Beats; false once the drawing or layout on this thread was stopped, and
// then no further formula is to run.
bool FormulaBeat();
