#pragma once
// The main window's Edit, Align and View commands: each finds the canvas of
// the current design page and calls one canvas operation; without such a
// canvas a command does nothing.

class MyCanvas;
class QuorvelsFrame;

// The canvas of the current design page, or null.
MyCanvas* CommandCanvas(const QuorvelsFrame& frame);

// Paste has something to paste: the current canvas's own clipboard holds an
// element (each design tab has its own).
bool CanPaste(const QuorvelsFrame& frame);

// id is one of the nine Edit menu identifiers.
void RunEditCommand(QuorvelsFrame& frame, int id);
// alignMode is the AlignMode of the entry; a negative one does nothing.
void RunAlignCommand(QuorvelsFrame& frame, int alignMode);
// id is Zoom in, Zoom out or Actual size.
void RunZoomCommand(QuorvelsFrame& frame, int id);
