#pragma once
// Zoom steps of the View commands.

// The zoom after a step by factor: current times factor for a positive
// factor, 1.0 (actual size) for any other, kept within 0.25 to 4.0.
double ZoomAfterStep(double current, double factor);
