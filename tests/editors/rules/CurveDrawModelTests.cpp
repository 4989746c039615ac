// The velocity curve drawing without its component: strokes of press, drag, release
// and double-click in pixels of a 384 x 384 area, the straight lines and gap fill
// they use, and the geometry and grid the component paints from.

#include <gtest/gtest.h>
#include "editors/CurveDrawModel.h"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace
{
    using Points = CurveDrawModel::Points;
    // The row a point holds where nothing is drawn; the cases compare columns with it to show that
    // a stroke or a fill left them untouched.
    constexpr auto unset = CurveDrawModel::unsetPoint;

    // The pixel nearest to a column and a row of a 384 x 384 area (steps 2.625 and 2.75).
    int xOfColumn (int column)  { return juce::roundToInt (24 + column * 336.0 / 128.0); }
    // For example, column 10 gives 24 + 26.25 = 50.25, so pixel 50, and row 121 gives 16 + 332.75
    // = 348.75, so pixel 349; column 127 lands on pixel 357, the last column the geometry test
    // puts inside the plot.
    int yOfRow (int row)        { return juce::roundToInt (16 + row * 352.0 / 128.0); }

    // One mouse event of a stroke, given in pixels of the drawing area; release and double-click
    // carry no position, so their x and y stay 0.
    struct Action
    {
        enum Type { press, drag, release, doubleClick } type;
        int x = 0, y = 0;
        // Modifier keys held during a drag; press carries them too but the model's press is never
        // given them.
        bool shift = false, ctrl = false;
    };

    Action pressAt (int column, int row)        { return { Action::press, xOfColumn (column), yOfRow (row) }; }
    Action dragTo (int column, int row)         { return { Action::drag, xOfColumn (column), yOfRow (row) }; }
    Action shiftDragTo (int column, int row)    { return { Action::drag, xOfColumn (column), yOfRow (row), true, false }; }
    Action ctrlDragTo (int column, int row)     { return { Action::drag, xOfColumn (column), yOfRow (row), false, true }; }
    // Takes raw pixels rather than a column and row, so a drag can land outside the plot, such as
    // x 383, right of the border at 360.
    Action dragToPixel (int x, int y)           { return { Action::drag, x, y }; }
    Action releaseMouse()                       { return { Action::release }; }
    Action doubleClickMouse()                   { return { Action::doubleClick }; }

    // A curve of 128 equal values; the cast keeps only the low byte, so callers pass 0 to 255,
    // with 128 showing every point as unset.
    CurveValues flatValues (int value)
    {
        CurveValues values;
        values.fill ((juce::uint8) value);
        return values;
    }

    // The factory curve of the given index, unpacked to one value per column.
    CurveValues factoryCurve (int curve)    { return unpackCurve (defaultUserCurves[curve]); }

    /** A drawing area of 384 x 384 on user curve 2 of a table of factory curves. */
    struct Drawing
    {
        CurveDrawModel model;
        UserCurveTable curves;
        // Index into the table that a release stores into; the cases set -1 to mean no curve is
        // selected.
        int selectedCurve = 1;
        // Pixel of the last press, kept because the model's drag takes the offset from the press
        // and not the absolute position.
        int pressX = 0, pressY = 0;

        // Every user curve starts as its factory curve, so a case can check that a release changed
        // none of them.
        Drawing()   { resetAllUserCurves (curves, numUserCurves); }

        void run (const Action& action)
        {
            switch (action.type)
            {
                case Action::press:
                    pressX = action.x;
                    pressY = action.y;
                    model.press ((float) action.x, (float) action.y);
                    break;
                case Action::drag:
                    // Offsets from the press: a press at pixel 50 dragged to pixel 63 passes 13.
                    model.drag ((float) (action.x - pressX), (float) (action.y - pressY), action.shift, action.ctrl);
                    break;
                case Action::release:
                    // A negative index gives the model a null curve, which the no-curve case
                    // expects to store nothing and fill no gaps.
                    model.release (selectedCurve >= 0 ? &curves[selectedCurve] : nullptr);
                    break;
                case Action::doubleClick:
                    model.doubleClick();
                    break;
            }
        }

        // Always reads curve 1, the default selection, whatever selectedCurve holds.
        CurveValues stored() const   { return unpackCurve (curves[1]); }
        // The drawn row of a column, before any store; strokes without a release are checked
        // through this.
        int row (int column) const   { return model.getPoints()[(size_t) column]; }
    };
}

//==============================================================================
TEST (CurveDrawModel, StrokesOnTheDrawing)
{
    struct Case
    {
        const char* name;
        std::optional<CurveValues> shown;       // the curve shown before the stroke; none: an empty drawing
        // False runs the case with selectedCurve set to -1.
        bool curveSelected;
        std::vector<Action> actions;
        // Runs once, after every action of the case.
        std::function<void (const Drawing&)> check;
    };

    // A curve read from a product that holds values which show as unset points (128), between
    // a near low row on the left and a far high one on the right: weighing the two neighbours
    // gives row 169 for column 11, which would store 214.
    CurveValues unsetBetweenNearLowAndFarHigh = flatValues (128);
    for (int j = 0; j <= 10; ++j)   unsetBetweenNearLowAndFarHigh[(size_t) j] = 27;     // row 100
    unsetBetweenNearLowAndFarHigh[127] = 7;                                             // row 120

    // Builds a check that the stored curve equals a flat curve of the given value.
    const auto expectStoredFlat = [] (int value)
    {
        return [value] (const Drawing& d) { EXPECT_EQ (d.stored(), flatValues (value)); };
    };

    // Clicks in column 0 and column 127 store 127 minus the row of the click, 127 - 30 = 97 and
    // 127 - 100 = 27, while the press in column 64 expects 64.
    const Case cases[] = {
        { "an empty drawing released stores 64 everywhere", {}, true,
          { pressAt (64, 10), releaseMouse() }, expectStoredFlat (64) },

        { "a click in column 0 of an empty drawing stores a flat curve at its row", {}, true,
          { pressAt (0, 30), releaseMouse() }, expectStoredFlat (97) },

        { "a click in column 127 of an empty drawing stores a flat curve at its row", {}, true,
          { pressAt (127, 100), releaseMouse() }, expectStoredFlat (27) },

        { "a click in column 0 at the top row stores 127 everywhere", {}, true,
          { pressAt (0, 0), releaseMouse() }, expectStoredFlat (127) },

        { "a fast drag over a shown curve leaves no gap: skipped columns lie on straight lines", factoryCurve (1), true,
          { pressAt (10, 121), dragTo (15, 112), dragTo (22, 105), dragTo (40, 87), dragTo (41, 86), dragTo (100, 27) },
          [] (const Drawing& d)
          {
              // Column 10 holds row 121 on the shown curve: the stroke starts on it.
              const int vertices[][2] = { { 10, 121 }, { 15, 112 }, { 22, 105 }, { 40, 87 }, { 41, 86 }, { 100, 27 } };

              // Each pair of consecutive vertices forms one segment; the test checks every column
              // from its start through its end against the straight line between them.
              for (size_t v = 1; v < std::size (vertices); ++v)
              {
                  const auto [c0, r0] = vertices[v - 1];
                  const auto [c1, r1] = vertices[v];

                  // Within the rounding of the line: under two rows off the exact line.
                  for (int j = c0; j <= c1; ++j)
                      EXPECT_LT (std::abs (d.row (j) - (r0 + (r1 - r0) * (double) (j - c0) / (c1 - c0))), 2.0) << "column " << j;
              }

              // The stroke covers only columns 10 to 100, so every other column must still hold
              // the shown curve, converted from value to row by 127 minus the row.
              const auto shown = factoryCurve (1);
              for (int j = 0; j < 128; ++j)
                  if (j < 10 || j > 100)
                      EXPECT_EQ (127 - d.row (j), shown[(size_t) j]) << "column " << j;
          } },

        { "with SHIFT the whole stroke keeps the row of the press", factoryCurve (1), true,
          { pressAt (20, 40), shiftDragTo (21, 90), shiftDragTo (50, 10), shiftDragTo (47, 127), shiftDragTo (70, 0), releaseMouse() },
          [] (const Drawing& d)
          {
              // The press is at row 40, so columns 21 to 70 store 127 - 40 = 87; column 20, the
              // press column, is expected to keep the shown value.
              const auto shown = factoryCurve (1);
              const auto stored = d.stored();
              for (int j = 0; j < 128; ++j)
                  EXPECT_EQ (stored[(size_t) j], j >= 21 && j <= 70 ? 87 : shown[(size_t) j]) << "column " << j;
          } },

        { "with CTRL lines start from the press; moving back leaves the longer line beyond the new end", factoryCurve (1), true,
          { pressAt (0, 100), ctrlDragTo (60, 50), ctrlDragTo (40, 80) },
          [] (const Drawing& d)
          {
              EXPECT_EQ (d.row (0), 100);
              EXPECT_EQ (d.row (40), 80);
              EXPECT_EQ (d.row (60), 50);
              // Columns 1 to 39 lie on the line from the press (0, 100) to the latest end (40,
              // 80): column 20 gives 100 - 10 = 90.
              for (int j = 1; j < 40; ++j)
                  EXPECT_LT (std::abs (d.row (j) - (100.0 - j / 2.0)), 2.0) << "column " << j;
              // Columns 41 to 59 keep the earlier, longer line from (0, 100) to (60, 50): column
              // 48 gives 100 - 40 = 60.
              for (int j = 41; j < 60; ++j)
                  EXPECT_LT (std::abs (d.row (j) - (100.0 - 50.0 * j / 60.0)), 2.0) << "column " << j;
          } },

        { "a press at column 50 of an empty drawing dragged to 60 joins them at the row of 60", {}, true,
          { pressAt (50, 40), dragTo (60, 20) },
          [] (const Drawing& d)
          {
              // No release here, so the model's own points are checked: only columns 50 to 60 are
              // drawn, all at row 20, and no gap is filled.
              for (int j = 0; j < 128; ++j)
                  EXPECT_EQ (d.row (j), j >= 50 && j <= 60 ? 20 : unset) << "column " << j;
          } },

        { "a press in an empty drawing dragged to the left joins them at the row of the drag", {}, true,
          { pressAt (80, 10), dragTo (70, 30), releaseMouse() },
          [] (const Drawing& d)
          {
              // After the release the gaps on both sides take row 30 too, so every column stores
              // 127 - 30 = 97.
              for (int j = 70; j <= 80; ++j)
                  EXPECT_EQ (d.row (j), 30) << "column " << j;
              EXPECT_EQ (d.stored(), flatValues (97));
          } },

        { "no stored value exceeds 127 when gaps lie between a near low and a far high row", unsetBetweenNearLowAndFarHigh, true,
          { pressAt (64, 64), releaseMouse() },
          [] (const Drawing& d)
          {
              // Only the upper bound is checked; the exact values of the filled columns are not.
              for (auto value : d.stored())
                  EXPECT_LE (value, 127);
          } },

        { "a double click after drawing clears the drawing but keeps the stored curve", {}, true,
          { pressAt (0, 30), releaseMouse(), pressAt (0, 30), releaseMouse(), doubleClickMouse() },
          [] (const Drawing& d)
          {
              // The drawing is emptied by the double click while curve 1 still holds the 97s
              // stored by the releases before it.
              for (int j = 0; j < 128; ++j)
                  EXPECT_EQ (d.row (j), unset) << "column " << j;
              EXPECT_EQ (d.stored(), flatValues (97));
              EXPECT_FALSE (d.model.isMouseDown());
          } },

        { "a release with no curve selected changes no curve and fills nothing", {}, false,
          { pressAt (0, 30), dragTo (5, 30), releaseMouse() },
          [] (const Drawing& d)
          {
              // No curve was selected at the release, so each user curve must still equal its
              // factory curve.
              for (int curve = 0; curve < numUserCurves; ++curve)
                  EXPECT_TRUE (isFactoryCurve (d.curves[curve], curve)) << "curve " << curve;
              // The stroke ends in column 5, so column 6 stays unset: no gap was filled.
              EXPECT_EQ (d.row (6), unset);
              EXPECT_FALSE (d.model.isMouseDown());
          } },

        { "leaving the plot: the first event outside is held to the border, the next ones and the first back inside are not taken", factoryCurve (1), true,
          { pressAt (100, 60), dragToPixel (383, yOfRow (60)), dragToPixel (383, yOfRow (10)), dragTo (110, 10) },
          [] (const Drawing& d)
          {
              EXPECT_EQ (d.row (127), 60);           // held to the last column, at the row of the event
              // The drag back inside at column 110 was not taken, so that column does not hold row
              // 10.
              EXPECT_NE (d.row (110), 10);
              // After the first event back inside, the model no longer counts the pointer as
              // outside the area.
              EXPECT_FALSE (d.model.isOutsideArea());
          } },

        { "back inside the plot, the second event is taken and joined to the border point", factoryCurve (1), true,
          { pressAt (100, 60), dragToPixel (383, yOfRow (60)), dragToPixel (383, yOfRow (10)), dragTo (110, 10), dragTo (105, 0) },
          [] (const Drawing& d)
          {
              // The second event back inside is taken, so column 105 holds row 0.
              EXPECT_EQ (d.row (105), 0);
              // Columns 106 to 126 lie on the line from (105, 0) to the border point (127, 60):
              // column 116 gives 60 * 11 / 22 = 30.
              for (int j = 106; j < 127; ++j)
                  EXPECT_LT (std::abs (d.row (j) - 60.0 * (j - 105) / 22.0), 2.0) << "column " << j;
              // The crosshair is shown again once events inside the plot are being taken.
              EXPECT_TRUE (d.model.showsCrosshair());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh drawing per case, so no stroke or stored curve carries into the next one.
        Drawing drawing;
        drawing.selectedCurve = c.curveSelected ? 1 : -1;

        // Cases without shown values start from an empty drawing.
        if (c.shown)
            drawing.model.showValues (*c.shown);

        for (const auto& action : c.actions)
            drawing.run (action);

        c.check (drawing);
    }
}

TEST (CurveDrawModel, ShowingAndStoringACurveKeepEveryValue)
{
    // Values 0..255: rows 127 - value modulo 256, so 128 shows as an unset point, and back.
    CurveWords words;
    CurveValues values;
    // Odd values 1 to 255, covering both halves of the byte range and never hitting 128.
    for (int j = 0; j < 128; ++j)
        values[(size_t) j] = (juce::uint8) (j * 2 + 1);
    packCurve (values, words);

    CurveDrawModel model;
    model.showCurve (words);
    // Value 1 gives row 126, value 127 row 0, and value 129 wraps to 127 - 129 + 256 = 254.
    EXPECT_EQ (model.getPoints()[0], 126);
    EXPECT_EQ (model.getPoints()[63], 0);
    EXPECT_EQ (model.getPoints()[64], 254);

    // Zeroed first, so the comparison proves storeCurve wrote every value.
    CurveWords stored = {};
    model.storeCurve (stored);
    EXPECT_EQ (unpackCurve (stored), values);
}

//==============================================================================
TEST (CurveDrawModel, StraightLinesBetweenTwoColumns)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> setPoints;     // column, row before the line
        int start, end;
        std::vector<std::pair<int, int>> expected;      // column, row after it
    };

    const Case cases[] = {
        // A rising row sequence (a falling curve) lies on the line; a falling one lies one row
        // nearer the start row from the first whole step on.
        { "rising rows",            { { 10, 20 }, { 14, 28 } }, 10, 14, { { 11, 22 }, { 12, 24 }, { 13, 26 }, { 14, 28 } } },
        { "falling rows",           { { 10, 28 }, { 14, 20 } }, 10, 14, { { 11, 27 }, { 12, 25 }, { 13, 23 }, { 14, 20 } } },
        { "flat",                   { { 0, 5 }, { 127, 5 } },    0, 127, { { 1, 5 }, { 64, 5 }, { 126, 5 } } },
        { "set points between stay", { { 10, 20 }, { 12, 99 }, { 14, 28 } }, 10, 14, { { 11, 22 }, { 12, 99 }, { 13, 26 } } },
        { "unset start takes the end's row",  { { 14, 28 } }, 10, 14, { { 10, 28 }, { 12, 28 }, { 14, 28 } } },
        { "unset end takes the start's row",  { { 10, 20 } }, 10, 14, { { 10, 20 }, { 12, 20 }, { 14, 20 } } },
        { "both ends unset: nothing",         {},               10, 14, { { 10, unset }, { 12, unset }, { 14, unset } } },
        { "end before start: nothing",        { { 10, 20 }, { 14, 28 } }, 14, 10, { { 12, unset } } },
        { "past the last column: nothing",    { { 120, 20 } }, 120, 128, { { 121, unset } } },
        { "before the first column: nothing", { { 5, 20 } },    -1, 5,   { { 0, unset }, { 4, unset } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CurveValues shown = flatValues (128);   // every point unset
        // A row maps to the value 127 minus the row, the reverse of how values are shown.
        for (auto [column, row] : c.setPoints)
            shown[(size_t) column] = (juce::uint8) (127 - row);

        CurveDrawModel model;
        model.showValues (shown);
        // Both ends are inclusive: column 14 is checked in the expected points.
        model.drawLine (c.start, c.end);

        for (auto [column, row] : c.expected)
            EXPECT_EQ (model.getPoints()[(size_t) column], row) << "column " << column;
    }
}

TEST (CurveDrawModel, GapsTakeTheRowOfTheNearestDrawnPoint)
{
    CurveValues shown = flatValues (128);
    // Columns 40 to 80 hold values equal to their column; all others are unset.
    for (int j = 40; j <= 80; ++j)
        shown[(size_t) j] = (juce::uint8) j;

    CurveDrawModel model;
    model.showValues (shown);
    model.fillGaps();

    // Columns below 40 take the value of column 40 and those above 80 take that of column 80:
    // column 5 expects 40 and column 100 expects 80.
    for (int j = 0; j < 128; ++j)
        EXPECT_EQ (127 - model.getPoints()[(size_t) j], juce::jlimit (40, 80, j)) << "column " << j;
}

//==============================================================================
TEST (CurveDrawGeometry, PixelsToColumnsAndRowsAtEverySize)
{
    // Across these cases the plot of a 384 x 384 area spans x 24 to 359 and y 16 to 367; columns
    // and rows are held to 0 to 127 outside it, and an area with no plot gives 0.
    struct Case { const char* name; int width, height, x, y, column, row; bool inside; };

    const Case cases[] = {
        { "top left of the plot",          384, 384,  24,  16,   0,   0, true },
        { "left of the plot is column 0",  384, 384,   0,   0,   0,   0, false },
        { "half a step rounds up",         384, 384,  26,  18,   1,   1, true },
        { "last column and row",           384, 384, 357, 365, 127, 127, true },
        { "right border is outside",       384, 384, 360, 368, 127, 127, false },
        { "far outside holds to 127",      384, 384, 100000, 100000, 127, 127, false },
        { "far left holds to 0",           384, 384, -100000, -100000, 0, 0, false },
        { "a wide area",                   1000, 200, 500, 100, 64, 64, true },
        { "no plot: width 48",               48,  32,  24,  16,   0,   0, false },
        { "no plot: empty area",              0,   0,  10,  10,   0,   0, false },
        { "no plot: empty area, far right",   0,   0, 500, 500,   0,   0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const CurveDrawGeometry geometry (c.width, c.height);
        // For example x 26 is 2 / 2.625 = 0.76 of a step past the left border, which rounds to
        // column 1.
        EXPECT_EQ (geometry.columnOfX (c.x), c.column);
        EXPECT_EQ (geometry.rowOfY (c.y), c.row);
        EXPECT_EQ (geometry.isInsidePlot (c.x, c.y), c.inside);
    }

    const CurveDrawGeometry geometry (384, 384);
    // These expected positions are 2 pixels right of or below the start of their step: 24 + 0 *
    // 2.625 + 2 = 26, 24 + 128 * 2.625 + 2 = 362 and 16 + 64 * 2.75 + 2 = 194.
    EXPECT_FLOAT_EQ (geometry.curveXOfColumn (0), 26.0f);
    EXPECT_FLOAT_EQ (geometry.curveXOfColumn (128), 362.0f);
    EXPECT_FLOAT_EQ (geometry.curveYOfRow (64), 194.0f);
}

TEST (CurveDrawGeometry, GridSizeSettingFallsBackTo8)
{
    struct Case { const char* text; int size; };

    // Leading spaces, a plus sign and trailing text are accepted; zero, negative or non-numeric
    // text gives 8, and an overlong positive number is held to the largest int.
    const Case cases[] = {
        { "", 8 }, { "16", 16 }, { "1", 1 }, { "32", 32 }, { "40", 40 }, { " 12 px", 12 }, { "+5", 5 },
        { "0", 8 }, { "-3", 8 }, { "-0", 8 }, { "grid", 8 }, { "- 4", 8 },
        { "99999999999999999999", 2147483647 }, { "-99999999999999999999", 8 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CurveDrawGeometry::gridSizeFromSetting (c.text), c.size) << "\"" << c.text << "\"";
}

TEST (CurveDrawGeometry, GridLinesEndAtEverySizeAndStep)
{
    struct Case
    {
        const char* name;
        // A grid size of zero or below is expected to act as 8.
        int width, height, gridSize;
        size_t vertical, horizontal;
        // Line numbers are one less than a multiple of the grid size: grid 8 gives 7, 15 and 23,
        // as 64-bit values so that the largest int grid still fits.
        std::vector<juce::int64> tickedVerticalNumbers;     // the first ones
        std::vector<juce::int64> tickedHorizontalNumbers;
    };

    // The line counts are one less than the number of steps: 128 / 8 = 16 steps give 15 lines, and
    // grid 40 gives 3 lines at 39, 79 and 119.
    const Case cases[] = {
        { "grid 8",                     384, 384, 8,  15, 15, { 7, 15, 23 }, { 7, 15, 23 } },
        { "grid 16",                    384, 384, 16,  7,  7, { 15, 31 },    { 15, 31 } },
        { "grid 1 ticks every 7th and every 4th line", 384, 384, 1, 127, 127, { 6, 13 }, { 3, 7 } },
        { "grid 4 ticks every 4th and every line",     384, 384, 4,  31,  31, { 15, 31 }, { 3, 7, 11 } },
        { "grid 40",                    384, 384, 40,  3,  3, { 39, 79 },   { 39, 79 } },
        { "grid of the largest int",    384, 384, 2147483647, 1, 1, { 2147483646 }, { 2147483646 } },
        { "grid 0 counts as 8",         384, 384, 0,  15, 15, { 7, 15 },     { 7, 15 } },
        { "grid -5 counts as 8",        384, 384, -5, 15, 15, { 7, 15 },     { 7, 15 } },
        { "an area without a plot",      20,  10, 8,   1,  1, { 7 },         { 7 } },
        { "an empty area, grid 1",        0,   0, 1,   1,  1, {},            {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const CurveDrawGeometry geometry (c.width, c.height);
        const auto vertical = geometry.getVerticalGridLines (c.gridSize);
        const auto horizontal = geometry.getHorizontalGridLines (c.gridSize);

        EXPECT_EQ (vertical.size(), c.vertical);
        EXPECT_EQ (horizontal.size(), c.horizontal);

        // Collects the numbers of the first count ticked lines, in the order the geometry returns
        // them.
        const auto tickedNumbers = [] (const std::vector<CurveDrawGeometry::GridLine>& lines, size_t count)
        {
            std::vector<juce::int64> numbers;
            for (const auto& line : lines)
                if (line.hasTick && numbers.size() < count)
                    numbers.push_back (line.number);
            return numbers;
        };

        // Cases with no expected numbers, such as the empty area, check only the line counts.
        if (! c.tickedVerticalNumbers.empty())
            EXPECT_EQ (tickedNumbers (vertical, c.tickedVerticalNumbers.size()), c.tickedVerticalNumbers);
        if (! c.tickedHorizontalNumbers.empty())
            EXPECT_EQ (tickedNumbers (horizontal, c.tickedHorizontalNumbers.size()), c.tickedHorizontalNumbers);
    }

    // Lines run left to right and bottom to top inside the plot.
    const auto lines = CurveDrawGeometry (384, 384).getVerticalGridLines (8);
    // The first vertical line after 8 columns lies at 24 + 8 * 2.625 = 45 and the last, after 120,
    // at 24 + 315 = 339.
    EXPECT_FLOAT_EQ (lines.front().position, 45.0f);
    EXPECT_FLOAT_EQ (lines.back().position, 339.0f);
    // Horizontal lines start at the bottom: the first lies at 16 + 120 * 2.75 = 346.
    EXPECT_FLOAT_EQ (CurveDrawGeometry (384, 384).getHorizontalGridLines (8).front().position, 346.0f);
}
