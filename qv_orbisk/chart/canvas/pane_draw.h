// Drawing a pane's outputs into its plot, each in the style its attributes
// ask for: lines, sticks and filled areas, symbols and texts at the bars
// where a condition holds, price bars and candles, and the volume-at-price
// histogram. Drawing reads the outputs and never changes them, so a paint, a
// printout and an exported image of one calculation agree.
#pragma once

#include "qv_orbisk/chart/drawing/geometry.h"

class PanePainter;
class PaneGeometry;
struct FormulaData;

// The width of one bar: the time-axis strip over the visible bar count; 0
// when no bar is shown.
float pane_bar_width(const PaneGeometry& pane);

// Everything inside the plot: the pane's drawn outputs in their order,
// clipped to the plot and each with its own smoothing, then the plot border.
// The smoothing mode of the canvas is the same afterwards.
void draw_pane_outputs(PanePainter& painter, const PaneGeometry& pane);

// One output over the bars first .. first + count - 1 by its draw kind.
// Nothing for an invisible output, one without a value in the range, the
// carrier of per-bar colours (kind 1023) and a kind without a drawing.
void draw_pane_output(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                      int first, int count);

// The frame of the plot in the theme's axis colour: the whole rectangle
// when the theme's TopBorder is 1, else without the top edge.
void draw_plot_border(PanePainter& painter, const RectF& plot);
