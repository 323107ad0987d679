/*
 * Tests the caption that a text-only slider shows in place of its value box: the HoverLabel that
 * the LabelSlider look makes for a slider, captioned with the slider's name. At rest it shows that
 * caption; after a value change or while hovered it shows the value text; a double-click opens a
 * text editor. CaptionSlider builds a bare slider with that look, and CaptionInWindow puts a whole
 * RotarySlider, bound to the processor's "res" parameter, in a test window so that pointer moves,
 * clicks and keys reach it as they would in the editor. Paint checks compare the label's rendering
 * with renderCaptionText at the label's size, and messages are pumped after each step so that
 * timers and asynchronous updates run. Checks that depend on the 250 ms timing run only when a
 * Stopwatch shows the pumping stayed within captionTimeMargin.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ControlTestSupport.h"
#include "LabelSlider.h"
#include "PluginProcessor.h"
#include "RotarySlider.h"

namespace
{
// A text-only slider as the controls use it, on its own: 0 to 1 shown as percent.
struct CaptionSlider
{
    // Once the look is set it makes the label, whose text comes from textFromValueFunction: 0.5
    // becomes "50.00 %".
    explicit CaptionSlider (const juce::String& name, juce::Component* parent = nullptr)
        : slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow)
    {
        slider.setName (name);
        slider.setRange (0.0, 1.0);
        // Two decimals of the value times 100, so 0.25 shows as "25.00 %" and 0.300001 shows the
        // same text as 0.3.
        slider.textFromValueFunction = [] (double v) { return juce::String (v * 100.0, 2) + " %"; };
        slider.setValue (0.5, juce::dontSendNotification);
        slider.setLookAndFeel (&look);

        // With a parent, a look-and-feel change on the parent reaches the slider, which is what
        // the rebuild test relies on.
        if (parent != nullptr)
            parent->addAndMakeVisible (slider);

        // 48 by 12 is the area that the first test expects the label to cover completely.
        slider.setBounds (0, 0, 48, 12);
    }

    // look is declared before slider, so it already outlives it; clearing the look here also
    // leaves the slider holding no pointer to it.
    ~CaptionSlider() { slider.setLookAndFeel (nullptr); }

    HoverLabel& label() { return *captionLabelOf (slider); }

    bool paints (const juce::String& text)
    {
        return imagesEqual (renderComponent (label()), renderCaptionText (text, label().getWidth(), label().getHeight()));
    }

    LabelSlider look;
    juce::Slider slider;
};
} // namespace

//==============================================================================
TEST (CaptionLook, MakesAHoverLabelThatCoversTheWholeSlider)
{
    CaptionSlider s ("LOW");
    auto& label = s.label();

    EXPECT_EQ (s.look.lastLabel, &label);
    EXPECT_EQ (label.caption, "LOW");
    EXPECT_EQ (label.getName(), "");
    EXPECT_EQ (label.getText(), "50.00 %");
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xffebebeb));
    EXPECT_FALSE (label.isEditableOnSingleClick());
    EXPECT_TRUE (label.isEditableOnDoubleClick());
    EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());
    // The label paints at a fontHeight of 12, while its own font, which the editor takes (15 in
    // the editor test), stays at 15.
    EXPECT_EQ (label.fontHeight, 12);
    EXPECT_EQ (label.getFont().getHeight(), 15.0f);

    // The layout gives the rotary part no area at all: the text box, and with it the label, takes
    // the whole 48 by 12.
    EXPECT_EQ (label.getBounds(), s.slider.getLocalBounds());
    const auto layout = s.look.getSliderLayout (s.slider);
    EXPECT_TRUE (layout.sliderBounds.isEmpty());
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 0, 48, 12));
}

TEST (CaptionLook, RebuildsTheLabelOnEveryLookAndFeelChangeFromTheSlidersCurrentName)
{
    juce::Component parent;
    CaptionSlider s ("", &parent);
    EXPECT_EQ (s.label().caption, "");

    s.slider.setName ("HIGH");
    juce::LookAndFeel_V4 ancestorLook;
    // The change on the parent makes the slider rebuild its label and read the name that was set
    // since the label was first built.
    parent.setLookAndFeel (&ancestorLook);

    EXPECT_EQ (s.look.lastLabel, &s.label());
    EXPECT_EQ (s.label().caption, "HIGH");
    EXPECT_EQ (s.label().changeCount, 0);
    EXPECT_EQ (s.label().getText(), "50.00 %");

    s.slider.setName ("BAND");
    // Removing the look is a change too, so the caption follows the newer name "BAND".
    parent.setLookAndFeel (nullptr);
    EXPECT_EQ (s.label().caption, "BAND");
}

TEST (CaptionLabel, ShowsTheCaptionAtRestAndTheValueFor250msAfterEachChange)
{
    CaptionSlider s ("RES");
    pumpMessages (20);

    // The text it was given while being built does not count as a change.
    EXPECT_EQ (s.label().changeCount, 1);
    EXPECT_FALSE (s.label().showValue);
    EXPECT_TRUE (s.paints ("RES"));

    Stopwatch firstChange;
    s.slider.setValue (0.25);
    pumpMessages (20);
    if (firstChange.within (captionTimeMargin))
    {
        EXPECT_EQ (s.label().getTimerInterval(), 250);
        EXPECT_TRUE (s.label().showValue);
        EXPECT_TRUE (s.label().isTimerRunning());
        EXPECT_TRUE (s.paints ("25.00 %"));
    }

    // Each change starts the 250 ms again.
    pumpMessages (150);
    // The second change comes 150 ms after the first; 150 ms after that the value still shows only
    // because the timer started again.
    Stopwatch secondChange;
    s.slider.setValue (0.3);
    pumpMessages (150);
    if (secondChange.within (captionTimeMargin))
        EXPECT_TRUE (s.label().showValue);

    // 300 ms passes the restarted 250 ms, so the caption returns and the timer stops.
    pumpMessages (300);
    EXPECT_FALSE (s.label().showValue);
    EXPECT_FALSE (s.label().isTimerRunning());
    EXPECT_TRUE (s.paints ("RES"));

    // A change too small to alter the text shows nothing.
    s.slider.setValue (0.300001);
    // 0.300001 still shows "30.00 %", the same text as before, so no change is seen.
    pumpMessages (20);
    EXPECT_FALSE (s.label().showValue);
}

TEST (CaptionLabel, PaintsOnlyItsTextCutShortWithAnEllipsis)
{
    CaptionSlider unnamed ("");
    pumpMessages (20);
    // A label with an empty caption draws nothing at all.
    EXPECT_TRUE (imageIsEmpty (renderComponent (unnamed.label())));

    CaptionSlider wide ("A CAPTION FAR TOO WIDE FOR ITS LINE");
    pumpMessages (20);
    EXPECT_TRUE (wide.paints ("A CAPTION FAR TOO WIDE FOR ITS LINE"));

    juce::Image unshortened (juce::Image::ARGB, 48, 12, true);
    {
        juce::Graphics g (unshortened);
        g.setColour (juce::Colour (0xffdedede));
        g.setFont (12.0f);
        g.drawText ("A CAPTION FAR TOO WIDE FOR ITS LINE", juce::Rectangle<float> (0, 0, 48, 12),
                    juce::Justification::centred, false);
    }
    // The reference above draws the full text unshortened; the label's rendering differs from it,
    // because the label cuts the text short.
    EXPECT_FALSE (imagesEqual (renderComponent (wide.label()), unshortened));
}

//==============================================================================
class CaptionInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control = std::make_unique<RotarySlider> (processor, "res", "RES");
        window.content.addAndMakeVisible (*control);
        control->setBounds (10, 10, 48, 60);

        // As the editor does at the end of its construction: the captions get their names.
        window.setLookAndFeel (&editorLook);
        // Lets the look change take effect, so the caption is rebuilt with the name "RES".
        pumpMessages (20);
    }

    void TearDown() override
    {
        // editorLook is declared after window, so it is destroyed first; the window has to drop it
        // here.
        window.setLookAndFeel (nullptr);
        control.reset();
    }

    // Assumes the child order of the control: the knob at index 0 and the value slider at index 1.
    juce::Slider& knob() { return *dynamic_cast<juce::Slider*> (control->getChildComponent (0)); }
    juce::Slider& valueSlider() { return *dynamic_cast<juce::Slider*> (control->getChildComponent (1)); }
    HoverLabel& label() { return *captionLabelOf (valueSlider()); }

    bool paints (const juce::String& text)
    {
        return imagesEqual (renderComponent (label()), renderCaptionText (text, label().getWidth(), label().getHeight()));
    }

    float value() { return processor.apvts.getRawParameterValue ("res")->load(); }

    void openEditor()
    {
        // (24, 6) is the centre of the 48 by 12 label.
        window.doubleClick (label(), { 24, 6 });
        pumpMessages (30);
    }

    // Opens the editor, types the text and presses the key.
    void enter (const juce::String& text, int keyCode)
    {
        openEditor();
        // ASSERT_NE inside a void helper returns only from enter, not from the test.
        ASSERT_NE (label().getCurrentTextEditor(), nullptr);
        label().getCurrentTextEditor()->setText (text, false);
        label().getCurrentTextEditor()->keyPressed (juce::KeyPress (keyCode));
        pumpMessages (30);
        EXPECT_EQ (label().getCurrentTextEditor(), nullptr);
    }

    PluginProcessor processor;
    ControlTestWindow window;
    juce::LookAndFeel_V4 editorLook;
    std::unique_ptr<RotarySlider> control;
};

TEST_F (CaptionInWindow, HoveringTheCaptionLineShowsTheValue)
{
    EXPECT_TRUE (paints ("RES"));

    // Hovering over the knob leaves the caption; only the caption line itself shows the value.
    window.movePointerTo (knob(), { 24, 24 });
    EXPECT_TRUE (paints ("RES"));

    window.movePointerTo (label(), { 24, 6 });
    EXPECT_TRUE (label().isMouseOver (false));
    EXPECT_TRUE (paints ("0.00 %"));

    window.movePointerTo (knob(), { 24, 24 });
    EXPECT_TRUE (paints ("RES"));

    window.movePointerTo (window, { 319, 479 });
    EXPECT_TRUE (paints ("RES"));
    // Moves the pointer far away, so that later tests do not begin with something hovered.
    ControlTestWindow::warpPointer ({ 1200, 1000 });
}

TEST_F (CaptionInWindow, SingleClickDoesNothingDoubleClickOpensAPlainWhiteEditor)
{
    ParameterSpy spy (*processor.apvts.getParameter ("res"));

    window.click (label(), { 24, 6 });
    // Waiting beyond the double-click time keeps this click from pairing with the first click of
    // openEditor.
    pumpMessages (450); // beyond the double-click time
    EXPECT_EQ (label().getCurrentTextEditor(), nullptr);

    openEditor();
    auto* editor = label().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getText(), "0.00 %");
    // The whole of "0.00 %", all six characters, is selected.
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_EQ (editor->getBorder(), juce::BorderSize<int> (0));
    EXPECT_EQ (editor->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colours::white);
    EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), juce::Colours::white);
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId), juce::Colour (0xffb6b6b6));
    EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0x00ffffff));
    EXPECT_EQ (editor->getFont().getHeight(), 15.0f);
    EXPECT_TRUE (editor->hasKeyboardFocus (false));

    // Nothing reaches the host from clicking alone.
    EXPECT_EQ (spy.count ('v'), 0);
}

TEST_F (CaptionInWindow, ReturnAndClickingElsewhereCommitEscapeKeepsTheValue)
{
    // Escape: the editor closes, the value stays.
    enter ("75", juce::KeyPress::escapeKey);
    // "res" starts at 0, and Escape leaves it there.
    EXPECT_FLOAT_EQ (value(), 0.0f);
    EXPECT_EQ (label().getText(), "0.00 %");

    // Return commits.
    Stopwatch entry;
    enter ("75", juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ (value(), 0.75f);
    EXPECT_EQ (label().getText(), "75.00 %");
    if (entry.within (captionTimeMargin))
        EXPECT_TRUE (label().showValue);

    // A click elsewhere commits.
    openEditor();
    ASSERT_NE (label().getCurrentTextEditor(), nullptr);
    // The percent sign is accepted: "12.5 %" sets 0.125.
    label().getCurrentTextEditor()->setText ("12.5 %", false);
    window.click (window.content, { 150, 200 });
    pumpMessages (30);
    EXPECT_EQ (label().getCurrentTextEditor(), nullptr);
    EXPECT_FLOAT_EQ (value(), 0.125f);

    // Losing the keyboard focus commits.
    pumpMessages (450);
    openEditor();
    ASSERT_NE (label().getCurrentTextEditor(), nullptr);
    label().getCurrentTextEditor()->setText ("40", false);
    label().getCurrentTextEditor()->giveAwayKeyboardFocus();
    pumpMessages (30);
    EXPECT_EQ (label().getCurrentTextEditor(), nullptr);
    EXPECT_FLOAT_EQ (value(), 0.4f);
}

TEST_F (CaptionInWindow, WhileEditingTheLabelPaintsAsAPlainLabel)
{
    openEditor();
    ASSERT_NE (label().getCurrentTextEditor(), nullptr);

    // The framework's label drawing leaves the text to the editor: the label's own text is not drawn.
    RecordingContext context (juce::Image (juce::Image::ARGB, 48, 12, true));
    juce::Graphics g (context);
    label().paint (g);
    // RecordingContext counts the glyphs that the label's own paint draws.
    EXPECT_EQ (context.glyphsDrawn, 0);

    // Closes the editor so that the test ends with none open.
    label().getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (30);
}
