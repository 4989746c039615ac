/*
 * Empty LFO drawing area that only fills itself with the panel background.
 */
#include "editors/LfoDrawComponent.h"
#include "ui/PanelStyle.h"

LfoDrawComponent::LfoDrawComponent()
{
    setName ("LfoDrawComponent");
    setSize (600, 400);
}

void LfoDrawComponent::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}
