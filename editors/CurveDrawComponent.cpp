/*
 * Draws a velocity curve and turns mouse strokes into curve edits: each mouse event goes to the
 * model, which keeps the points and the press state, while the owning editor decides whether edits
 * are taken and schedules writes. A stroke runs mouseDown (stop the editor's timer, maybe clear,
 * press), mouseDrag (move by the offset from the press), then mouseUp, where the model stores into
 * the device's user curve and a stored stroke schedules a write. paint draws the model's points as
 * one path over the grid, with a crosshair while the model shows one.
 */
#include "editors/CurveDrawComponent.h"
#include "ui/PanelStyle.h"
#include "editors/UserCurveEdits.h"
#include "editors/VelocityCurvesClass.h"
#include "device/MidiController.h"

namespace
{
    // The curve at full opacity and the crosshair at 60%.
    const juce::Colour curveColour (0xffeb663e);
}

CurveDrawComponent::CurveDrawComponent (VelocityCurvesClass& ownerEditor) : editor (ownerEditor)
{
    setName ("CurveDrawComponent");
    setSize (CurveDrawModel::defaultSize, CurveDrawModel::defaultSize);
}

//==============================================================================
void CurveDrawComponent::mouseDown (const juce::MouseEvent& e)
{
    // A disabled area, or a curve whose values are unknown, takes no stroke (the framework hands
    // mouse events to disabled components too).
    if (! editor.takesCurveEdits())
        return;

    // A write is scheduled again on release only when the stroke is stored, and a double click
    // resumes a waiting one.
    editor.stopTimer();

    // With clear-on-start each stroke begins from no points.
    if (editor.isClearOnStartOn())
        model.clearPoints();

    model.press (e.position.x, e.position.y);
}

void CurveDrawComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A press that mouseDown refused never reached the model, so its drag and release are ignored
    // too.
    if (! model.isMouseDown())
        return;

    // The modifier keys come with the event: asking the window system for them would take
    // other events off its connection while the mouse moves.
    const auto offset = e.position - e.mouseDownPosition;
    // The model gets the offset from the press, not the position: a press at (100, 50) dragged to
    // (130, 40) gives (30, -10).
    model.drag (offset.x, offset.y, e.mods.isShiftDown(), e.mods.isCtrlDown());
    repaint();
}

void CurveDrawComponent::mouseUp (const juce::MouseEvent&)
{
    if (! model.isMouseDown())
        return;

    auto* device = MidiController::getInstance();
    const auto curve = editor.getSelectedCurve();
    // Without a device, or while edits aren't taken, release gets no curve to store into and the
    // selected curve is never used as an index.
    const auto hasCurve = device != nullptr && editor.takesCurveEdits();

    const auto stored = model.release (hasCurve ? &device->userCurves[curve] : nullptr);
    repaint();

    if (stored)
        editor.scheduleCurveWrite();
}

void CurveDrawComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! editor.takesCurveEdits())
        return;

    editor.stopTimer();
    model.doubleClick();
    repaint();

    // The curve stays as it was stored: a write of it that was waiting still goes out.
    editor.resumeWaitingCurveWrite();
}

void CurveDrawComponent::resized()
{
    // Keeps the model's geometry in step with the component, since paint maps columns and rows
    // through it.
    model.setSize (getWidth(), getHeight());
}

//==============================================================================
void CurveDrawComponent::clearPoints()
{
    model.clearPoints();
    repaint();
}

void CurveDrawComponent::showCurve (const CurveWords& words)
{
    model.showCurve (words);
    repaint();
}

void CurveDrawComponent::showValues (const CurveValues& values)
{
    model.showValues (values);
    repaint();
}

//==============================================================================
void CurveDrawComponent::paint (juce::Graphics& g)
{
    const auto& geometry = model.getGeometry();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto left = (float) CurveDrawGeometry::marginX;
    const auto top = (float) CurveDrawGeometry::marginY;

    // This font also serves paintGrid's numbers, which set none of their own.
    g.setFont (juce::Font ("Arial", 12.0f, juce::Font::plain).withExtraKerningFactor (-0.05f));
    g.setColour (PanelStyle::tabColour.withAlpha (0.6f));
    g.drawText ("0", juce::Rectangle<float> (4.0f, h - 16.0f, 40.0f, 16.0f), juce::Justification::centred, false);

    // The grid goes down before the curve so the curve covers it.
    paintGrid (g, PanelStyle::tabColour);

    juce::Path curve;

    // One path through every point: column 0 starts it and each later column joins it with a
    // straight segment, drawn with curved joints.
    for (int column = 0; column < CurveDrawModel::numPoints; ++column)
    {
        const juce::Point<float> point (geometry.curveXOfColumn (column),
                                        geometry.curveYOfRow (model.getPoints()[(size_t) column]));

        if (column == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    g.setColour (curveColour);
    g.strokePath (curve, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (PanelStyle::tabColour);
    // The frame is inset by the margins on every side and drawn after the curve, so it lies on
    // top.
    g.drawRect (juce::Rectangle<float> (left, top, w - 2.0f * left, h - 2.0f * top), 1.0f);

    if (model.showsCrosshair())
    {
        const auto x = (float) model.getCurrentX();
        const auto y = (float) model.getCurrentY();

        g.setColour (curveColour.withAlpha (0.6f));
        // Both crosshair lines stop one pixel inside the frame.
        g.drawLine (left + 1.0f, y, w - left - 1.0f, y, 1.0f);
        g.drawLine (x, top + 1.0f, x, h - top - 1.0f, 1.0f);
    }
}

void CurveDrawComponent::paintGrid (juce::Graphics& g, const juce::Colour& colour) const
{
    const auto& geometry = model.getGeometry();
    const auto gridSize = editor.getGridSize();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto left = (float) CurveDrawGeometry::marginX;
    const auto top = (float) CurveDrawGeometry::marginY;

    // Every line is faint; a ticked line also gets a 5-pixel mark on the frame edge and its
    // number, centred below the frame for vertical lines and at the right edge for horizontal
    // ones.
    for (const auto& line : geometry.getVerticalGridLines (gridSize))
    {
        g.setColour (colour.withAlpha (0.2f));
        g.drawLine (line.position, top, line.position, h - top, 1.0f);

        if (line.hasTick)
        {
            g.setColour (colour.withAlpha (0.6f));
            g.drawLine (line.position, h - top - 5.0f, line.position, h - top, 1.0f);
            g.drawText (juce::String (line.number), juce::Rectangle<float> (line.position - 20.0f, h - top, 40.0f, 16.0f),
                        juce::Justification::centred, false);
        }
    }

    for (const auto& line : geometry.getHorizontalGridLines (gridSize))
    {
        g.setColour (colour.withAlpha (0.2f));
        g.drawLine (left, line.position, w - left, line.position, 1.0f);

        if (line.hasTick)
        {
            g.setColour (colour.withAlpha (0.6f));
            g.drawLine (w - left, line.position, w - left - 5.0f, line.position, 1.0f);
            g.drawText (juce::String (line.number), juce::Rectangle<float> (w - 32.0f, line.position - 8.0f, 40.0f, 16.0f),
                        juce::Justification::centred, false);
        }
    }
}
