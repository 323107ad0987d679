/*
 * Tests for knob and bar controls, each built from two sliders that share one value bound to a
 * processor parameter, plus a caption label reached through the second slider. Each test places
 * controls in a ControlTestWindow, moves them with simulated mouse, wheel, typing or host changes,
 * and pumps the message loop so that asynchronous updates land before it checks anything. A
 * ParameterSpy records what reaches the host as an event string. The tests read that string this
 * way: b and e bracket a gesture, and each v is one value sent inside it, with the spy's values
 * holding the normalised numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

#include "ControlTestSupport.h"
#include "HorizontalSlider.h"
#include "PluginProcessor.h"
#include "RotarySlider.h"

namespace
{
// Relies on the control's child order: index 0 is the drawn slider and index 1 is the value
// slider, as Placed uses them.
juce::Slider& childSlider (juce::Component& control, int index)
{
    auto* slider = dynamic_cast<juce::Slider*> (control.getChildComponent (index));
    jassert (slider != nullptr);
    return *slider;
}

// A knob or bar control together with its two sliders and caption label.
template <typename Control>
struct Placed
{
    // The control is bound at construction, then given its bounds, so it lays out its own children
    // from them; the layout test checks the result.
    Placed (ControlTestWindow& window, PluginProcessor& processor, const char* paramID,
            const char* caption, juce::Rectangle<int> bounds)
        : control (std::make_unique<Control> (processor, paramID, caption))
    {
        window.content.addAndMakeVisible (*control);
        control->setBounds (bounds);
    }

    juce::Slider& drawn() const { return childSlider (*control, 0); }
    juce::Slider& value() const { return childSlider (*control, 1); }
    // The caption is looked up from the value slider, not from the control, so it follows
    // whichever label that slider currently has.
    HoverLabel& caption() const { return *captionLabelOf (value()); }

    // Held by pointer so a test can destroy the control on purpose (in mid-drag or with an editor
    // open) while the Placed object lives on.
    std::unique_ptr<Control> control;
};

class SliderControls : public ::testing::Test
{
protected:
    // Dereferences the lookup, so it is only called with ids that exist; the unknown-id test spies
    // on a known parameter instead.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

    // Takes a value in the parameter's own units and converts it to 0..1 before notifying. For
    // example, spread at 0.25 on a 0..1 range sends 0.25. The pump lets the sliders' listeners
    // catch up before the caller checks them.
    void setFromHost (const char* id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
        pumpMessages (20);
    }

    // The inverse of setFromHost: reads the normalised value back in real units, so expectations
    // can be written as 440 Hz or 22050 Hz.
    float valueOf (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    // Opens the caption's text editor with a double-click, types the text and
    // commits it with Return.
    template <typename Control>
    void typeIntoCaption (Placed<Control>& placed, const juce::String& text)
    {
        // Steps: a double-click on the caption opens its text editor, the text is set without
        // notifying, and Return commits it. The editor must have closed again by the final check.
        auto& label = placed.caption();
        window.doubleClick (label, label.getLocalBounds().getCentre().toFloat());
        pumpMessages (20);
        auto* editor = label.getCurrentTextEditor();
        // A failed ASSERT here returns only from this helper; the calling test keeps running and
        // reports its own expectations as well.
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (40);
        ASSERT_EQ (label.getCurrentTextEditor(), nullptr);
    }

    // Members are destroyed in reverse order, so the window goes before the processor it shows
    // controls for.
    PluginProcessor processor;
    ControlTestWindow window;
};
} // namespace

//==============================================================================
TEST_F (SliderControls, ConstructionBindsBothSlidersToTheParameterAndSendsNothing)
{
    // Values are set before the spies and controls exist, so the spies see only what construction
    // itself sends.
    setFromHost ("cutoffl", 1234.0f);
    setFromHost ("spread", 0.25f);
    ParameterSpy cutoffSpy (parameter ("cutoffl"));
    ParameterSpy spreadSpy (parameter ("spread"));

    Placed<RotarySlider> knob (window, processor, "cutoffl", "CUTOFF", { 0, 0, 48, 60 });
    Placed<HorizontalSlider> bar (window, processor, "spread", "SPREAD", { 0, 70, 100, 20 });
    pumpMessages (40);

    for (auto* slider : { &knob.drawn(), &knob.value() })
    {
        EXPECT_FLOAT_EQ ((float) slider->getValue(), valueOf ("cutoffl"));
        EXPECT_DOUBLE_EQ (slider->getMinimum(), 10.0);
        EXPECT_DOUBLE_EQ (slider->getMaximum(), 22050.0);
        // The slider's proportion matches the parameter's normalised value, so the slider's skew
        // follows the parameter's range exactly.
        EXPECT_NEAR (slider->valueToProportionOfLength (slider->getValue()), parameter ("cutoffl").getValue(), 1.0e-6);
        // 440 is also the value the drag test reaches at the middle of the range, half of the 64
        // units.
        EXPECT_NEAR (slider->getDoubleClickReturnValue(), 440.0, 1.0e-3);
        EXPECT_EQ (slider->getTextFromValue (1234.0), parameter ("cutoffl").getText (parameter ("cutoffl").convertTo0to1 (1234.0f), 0));
    }

    for (auto* slider : { &bar.drawn(), &bar.value() })
    {
        EXPECT_FLOAT_EQ ((float) slider->getValue(), 0.25f);
        EXPECT_DOUBLE_EQ (slider->getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ (slider->getMaximum(), 1.0);
    }

    // The two sliders of a control share one value.
    EXPECT_TRUE (knob.value().getValueObject().refersToSameSourceAs (knob.drawn().getValueObject()));
    EXPECT_TRUE (bar.value().getValueObject().refersToSameSourceAs (bar.drawn().getValueObject()));

    // Only the knob's drawn slider is unnamed; its caption lives on the value slider.
    EXPECT_EQ (knob.drawn().getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (bar.drawn().getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.drawn().getName(), "");
    EXPECT_EQ (bar.drawn().getName(), "SPREAD");
    EXPECT_EQ (knob.value().getName(), "CUTOFF");

    // Binding must not count as a user edit: nothing reaches the host.
    EXPECT_EQ (cutoffSpy.events, "");
    EXPECT_EQ (spreadSpy.events, "");
}

TEST_F (SliderControls, KnobDragSweepsTheRangeIn64DesignUnitsAndReachesTheHostOncePerStep)
{
    Placed<RotarySlider> placed (window, processor, "cutoffl", "CUTOFF", { 0, 0, 48, 60 });
    setFromHost ("cutoffl", 10.0f);
    ParameterSpy spy (parameter ("cutoffl"));

    // Worked drag: the press is at y 40 and four steps of 8 go up 32 units, half of 64, so the
    // proportion is 0.5. On the skewed 10..22050 range that gives 440 Hz.
    auto& knob = placed.drawn();
    window.press (knob, { 24, 40 });
    for (int step = 1; step <= 4; ++step)
        window.dragTo (knob, { 24, 40.0f - 8.0f * (float) step });
    // The caption check below is time-dependent, so it only runs when the last step was recent
    // enough for the caption to still show the value.
    Stopwatch lastStep;

    // 32 units up from the bottom: the middle of the skewed range.
    EXPECT_NEAR (valueOf ("cutoffl"), 440.0f, 0.01f);
    pumpMessages (20);
    EXPECT_EQ (placed.caption().getText(), parameter ("cutoffl").getCurrentValueAsText());
    if (lastStep.within (captionTimeMargin))
        EXPECT_TRUE (placed.caption().showValue);

    // On upwards, the value stops at the top of the range.
    window.dragTo (knob, { 24, 0 });
    window.dragTo (knob, { 24, -40 });
    window.dragTo (knob, { 24, -80 });
    window.release (knob, { 24, -80 });
    pumpMessages (20);

    EXPECT_FLOAT_EQ (valueOf ("cutoffl"), 22050.0f);
    EXPECT_FLOAT_EQ ((float) placed.value().getValue(), 22050.0f);
    EXPECT_EQ (placed.caption().getText(), parameter ("cutoffl").getCurrentValueAsText());

    // One value per step that moved it, not one per slider; one gesture around them.
    EXPECT_EQ (spy.events, "bvvvvvve");
    EXPECT_NEAR (spy.values[3], 0.5f, 1.0e-6f);
}

TEST_F (SliderControls, BarDragCountsRightAndUpOver40DesignUnits)
{
    Placed<HorizontalSlider> placed (window, processor, "spread", "SPREAD", { 0, 0, 100, 20 });
    setFromHost ("spread", 0.0f);
    ParameterSpy spy (parameter ("spread"));
    auto& bar = placed.drawn();

    // 20 right and 20 up sweep the whole range.
    window.press (bar, { 10, 4 });
    window.dragTo (bar, { 20, -6 });
    EXPECT_NEAR (valueOf ("spread"), 0.5f, 1.0e-6f);
    window.dragTo (bar, { 30, -16 });
    window.release (bar, { 30, -16 });
    EXPECT_FLOAT_EQ (valueOf ("spread"), 1.0f);
    EXPECT_EQ (spy.events, "bvve");

    // 40 right and 40 down leave it where it was.
    setFromHost ("spread", 0.5f);
    spy.clear();
    window.press (bar, { 10, 4 });
    // 40 right counts +40 and 40 down counts -40, so the net is zero and no value is sent.
    window.dragTo (bar, { 50, 44 });
    window.release (bar, { 50, 44 });
    EXPECT_FLOAT_EQ (valueOf ("spread"), 0.5f);
    EXPECT_EQ (spy.count ('v'), 0);

    // Left and down lower it.
    window.press (bar, { 10, 4 });
    // 5 left and 5 down make -10 units, so 0.5 - 10/40 = 0.25.
    window.dragTo (bar, { 5, 9 });
    window.release (bar, { 5, 9 });
    EXPECT_NEAR (valueOf ("spread"), 0.25f, 1.0e-6f);
}

TEST_F (SliderControls, DoubleClickAndAltClickResetToTheDefaultWithinOneGesture)
{
    Placed<RotarySlider> knob (window, processor, "res", "RES", { 0, 0, 48, 60 });
    Placed<HorizontalSlider> bar (window, processor, "master", "MASTER", { 0, 70, 100, 20 });

    struct Case
    {
        const char* name;
        juce::ModifierKeys keys;
        bool doubleClick;
        bool resets;
    };

    const Case cases[] = {
        { "double-click", {}, true, true },
        { "Alt-click", juce::ModifierKeys::altModifier, false, true },
        { "Shift-click", juce::ModifierKeys::shiftModifier, false, false },
        { "Alt-Shift-click", juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier, false, false },
    };

    // Each case clicks somewhere else, so no click counts as the second of a double-click.
    float x = 4.0f;

    for (const auto& c : cases)
    {
        for (auto* target : { &knob.drawn(), &bar.drawn() })
        {
            SCOPED_TRACE (c.name);
            const char* id = target == &knob.drawn() ? "res" : "master";
            // The expected reset value comes from the parameter's own default, in real units.
            const float defaultValue = parameter (id).convertFrom0to1 (parameter (id).getDefaultValue());
            setFromHost (id, 0.3f);
            ParameterSpy spy (parameter (id));

            const juce::Point<float> where { x, 4 };
            x += 5.0f;

            if (c.doubleClick)
                window.doubleClick (*target, where);
            else
                window.click (*target, where, c.keys);

            pumpMessages (20);

            // A plain press on a skewed range may hand the host the value it already has, give or
            // take the last bit of the round trip through the slider's proportion; only a reset
            // sends the default.
            const float before = parameter (id).convertTo0to1 (0.3f);
            const float reset = parameter (id).getDefaultValue();
            int resets = 0;

            // Each sent value must be either the default, counted as a reset, or within 1e-6 of
            // the value already held.
            for (auto v : spy.values)
            {
                if (std::abs (v - reset) < 1.0e-6f)
                    ++resets;
                else
                    EXPECT_NEAR (v, before, 1.0e-6f);
            }

            if (c.resets)
            {
                EXPECT_FLOAT_EQ (valueOf (id), defaultValue);
                EXPECT_EQ (resets, 1) << spy.events;
                // The reset value must appear inside a single begin/end pair.
                EXPECT_NE (spy.events.find ("bve"), std::string::npos) << spy.events;
            }
            else
            {
                EXPECT_NEAR (valueOf (id), 0.3f, 1.0e-6f);
                EXPECT_EQ (resets, 0) << spy.events;
            }

            // Whether or not it resets, every gesture begun is ended.
            EXPECT_EQ (spy.count ('b'), spy.count ('e'));
        }
    }
}

TEST_F (SliderControls, MouseWheelOverTheCaptionMovesTheValueInOneGesture)
{
    Placed<RotarySlider> placed (window, processor, "image", "IMAGE", { 0, 0, 48, 60 });
    setFromHost ("image", 0.5f);
    ParameterSpy spy (parameter ("image"));

    auto& label = placed.caption();
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.25f;
    // The wheel event goes through the window's peer at the caption's centre, converted to window
    // coordinates, so the hit-testing is real.
    window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                        window.getLocalPoint (&label, label.getLocalBounds().getCentre().toFloat()),
                                        juce::Time::currentTimeMillis(), wheel);
    pumpMessages (20);

    EXPECT_GT (valueOf ("image"), 0.5f);
    EXPECT_EQ (spy.events, "bve");
}

TEST_F (SliderControls, TypedTextReachesTheHostOnceAndMovesTheKnob)
{
    Placed<RotarySlider> placed (window, processor, "cutoffl", "CUTOFF", { 0, 0, 48, 60 });
    pumpMessages (20);
    ParameterSpy spy (parameter ("cutoffl"));

    Stopwatch entry;
    // The typed text includes a unit, which the parameter's text reading must accept.
    typeIntoCaption (placed, "1000 Hz");

    EXPECT_NEAR (valueOf ("cutoffl"), 1000.0f, 0.01f);
    EXPECT_EQ (spy.events, "bve");
    EXPECT_NEAR (placed.drawn().getValue(), 1000.0, 0.01);
    EXPECT_EQ (placed.caption().getText(), parameter ("cutoffl").getCurrentValueAsText());
    if (entry.within (captionTimeMargin))
        EXPECT_TRUE (placed.caption().showValue);

    // Beyond the range: limited to it.
    spy.clear();
    // Out-of-range text is clamped to the range end, 22050, and still sent as one gesture.
    typeIntoCaption (placed, "99999999");
    EXPECT_FLOAT_EQ (valueOf ("cutoffl"), 22050.0f);
    EXPECT_FLOAT_EQ ((float) placed.drawn().getValue(), 22050.0f);
    EXPECT_EQ (spy.events, "bve");
}

TEST_F (SliderControls, TypedTextThatGivesTheCurrentValueSendsNothingAndRestoresTheText)
{
    Placed<HorizontalSlider> placed (window, processor, "spread", "SPREAD", { 0, 0, 100, 20 });
    setFromHost ("spread", 0.25f);
    ParameterSpy spy (parameter ("spread"));

    // Each text reads as 25 %, the current value, so nothing is sent and the caption returns to
    // the parameter's own formatting.
    for (const char* text : { "25", "25.00 %", "  25 %  " })
    {
        SCOPED_TRACE (text);
        typeIntoCaption (placed, text);
        EXPECT_EQ (spy.events, "");
        EXPECT_EQ (placed.caption().getText(), parameter ("spread").getCurrentValueAsText());
    }
}

TEST_F (SliderControls, UnreadableTypedTextFollowsTheParametersOwnReadingAndRange)
{
    Placed<RotarySlider> gain (window, processor, "master", "MASTER", { 0, 0, 48, 60 });
    Placed<RotarySlider> frequency (window, processor, "cutoffr", "CUTOFF", { 50, 0, 48, 60 });
    Placed<HorizontalSlider> percent (window, processor, "inject", "INJECT", { 0, 70, 100, 20 });

    const juce::String hostile[] = { "", "   ", "abc", "nan", "-NaN dB", "inf", "-inf", "1e400", "-1e400",
                                     juce::String::repeatedString ("9", 5000), juce::String::fromUTF8 ("\xc2\xbd %"),
                                     "\t12 ", "0x7f", "--5" };

    // Generic so it serves both Placed<RotarySlider> and Placed<HorizontalSlider>.
    auto check = [this, &hostile] (auto& placed, const char* id)
    {
        for (const auto& text : hostile)
        {
            SCOPED_TRACE (text.substring (0, 20));
            auto& p = parameter (id);
            const float before = valueOf (id);
            // The expectation is computed before typing; a NaN reading means the text holds no
            // number, so the value must stay where it was.
            const float readByParameter = p.convertFrom0to1 (p.getValueForText (text));

            typeIntoCaption (placed, text);

            const float after = valueOf (id);
            EXPECT_TRUE (std::isfinite (after));
            EXPECT_GE (after, p.getNormalisableRange().start);
            EXPECT_LE (after, p.getNormalisableRange().end);
            // Whatever the parameter reads the text as, or no change where it reads no number at all.
            EXPECT_FLOAT_EQ (after, std::isnan (readByParameter) ? before : readByParameter);
            EXPECT_EQ (placed.caption().getText(), p.getCurrentValueAsText());
            EXPECT_FLOAT_EQ ((float) placed.drawn().getValue(), after);
        }
    };

    check (gain, "master");
    check (frequency, "cutoffr");
    check (percent, "inject");
}

TEST_F (SliderControls, HostChangesMoveTheKnobBarAndCaption)
{
    Placed<RotarySlider> knob (window, processor, "allpass", "ALLPASS", { 0, 0, 48, 60 });
    Placed<HorizontalSlider> bar (window, processor, "lx", "LOW x", { 0, 70, 100, 20 });
    pumpMessages (20);

    // From the message thread: at once.
    parameter ("allpass").setValueNotifyingHost (0.75f);
    EXPECT_FLOAT_EQ ((float) knob.drawn().getValue(), 0.75f);
    EXPECT_FLOAT_EQ ((float) knob.value().getValue(), 0.75f);

    // From another thread (automation on the audio thread): once the message loop has run.
    std::thread automation ([this] { parameter ("lx").setValueNotifyingHost (0.125f); });
    automation.join();
    pumpMessages (40);

    EXPECT_FLOAT_EQ ((float) bar.drawn().getValue(), 0.125f);
    EXPECT_FLOAT_EQ ((float) bar.value().getValue(), 0.125f);
    EXPECT_EQ (bar.caption().getText(), parameter ("lx").getCurrentValueAsText());
    EXPECT_EQ (knob.caption().getText(), parameter ("allpass").getCurrentValueAsText());
}

TEST_F (SliderControls, LayoutIsFixedInDesignUnits)
{
    // The layout is fixed: a 100x30 bar yields two 8-high rows at y 0 and y 12, whatever height it
    // is given.
    Placed<HorizontalSlider> bar (window, processor, "bx", "BAND x", { 0, 0, 100, 30 });
    EXPECT_EQ (bar.drawn().getBounds(), juce::Rectangle<int> (0, 0, 100, 8));
    EXPECT_EQ (bar.value().getBounds(), juce::Rectangle<int> (0, 12, 100, 8));
    EXPECT_EQ (bar.caption().getBounds(), juce::Rectangle<int> (0, 0, 100, 8));

    // A 100x100 knob still gets a 48x48 square and a 12-high caption row below it.
    Placed<RotarySlider> knob (window, processor, "res", "RES", { 0, 40, 100, 100 });
    EXPECT_EQ (knob.drawn().getBounds(), juce::Rectangle<int> (0, 0, 48, 48));
    EXPECT_EQ (knob.value().getBounds(), juce::Rectangle<int> (0, 48, 48, 12));
    EXPECT_EQ (knob.caption().getBounds(), juce::Rectangle<int> (0, 0, 48, 12));

    // The knob is drawn as a ring in its square; the caption row shows the caption text.
    const auto image = renderComponent (*knob.control, 4.0f);
    EXPECT_EQ (image.getPixelAt (6 * 4, 24 * 4), juce::Colour (0xffdedede));  // left of the ring
    EXPECT_EQ (image.getPixelAt (14 * 4, 24 * 4).getAlpha(), 0);               // inside it
    EXPECT_EQ (image.getPixelAt (70 * 4, 24 * 4).getAlpha(), 0);               // beside the knob
}

TEST_F (SliderControls, CaptionComesFromTheNameOnceALookAndFeelChangeReachesTheControl)
{
    Placed<RotarySlider> knob (window, processor, "low", "LOW", { 0, 0, 48, 60 });
    Placed<HorizontalSlider> bar (window, processor, "hx", "HIGH x", { 0, 70, 100, 20 });

    // Built before the caption slider had its name.
    EXPECT_EQ (knob.caption().caption, "");
    EXPECT_EQ (bar.caption().caption, "");
    pumpMessages (20);
    ASSERT_EQ (knob.caption().changeCount, 1);

    // The editor's own look-and-feel change at the end of its construction.
    juce::LookAndFeel_V4 editorLook;
    window.setLookAndFeel (&editorLook);

    // Setting the editor's look replaces the label, so the new label starts with a count of zero.
    EXPECT_EQ (knob.caption().changeCount, 0); // a new label
    EXPECT_EQ (knob.caption().caption, "LOW");
    EXPECT_EQ (bar.caption().caption, "HIGH x");
    EXPECT_EQ (knob.caption().getText(), parameter ("low").getCurrentValueAsText());

    // Controls keep their own looks under the editor's.
    EXPECT_EQ (dynamic_cast<CRotary*> (&knob.drawn().getLookAndFeel()) != nullptr, true);
    EXPECT_EQ (dynamic_cast<LabelSlider*> (&knob.value().getLookAndFeel()) != nullptr, true);
    EXPECT_EQ (dynamic_cast<LabelSlider*> (&knob.value().getLookAndFeel())->lastLabel, &knob.caption());

    // Torn down as the editor does: its look cleared while it still exists.
    window.setLookAndFeel (nullptr);
    knob.control.reset();
    bar.control.reset();
}

TEST_F (SliderControls, UnknownParameterLeavesTheControlUnboundAndSilent)
{
    ParameterSpy spy (parameter ("master"));
    Placed<RotarySlider> knob (window, processor, "nosuchparameter", "NONE", { 0, 0, 48, 60 });
    Placed<HorizontalSlider> bar (window, processor, "", "NONE", { 0, 70, 100, 20 });

    // With no parameter, the slider keeps an unbound range that tops out at 10.0. It still moves
    // under a drag, but nothing reaches the spied parameter.
    EXPECT_DOUBLE_EQ (knob.drawn().getMaximum(), 10.0);
    window.press (knob.drawn(), { 24, 40 });
    window.dragTo (knob.drawn(), { 24, 20 });
    window.release (knob.drawn(), { 24, 20 });
    pumpMessages (20);

    EXPECT_GT (knob.drawn().getValue(), 0.0);
    EXPECT_EQ (knob.value().getValue(), knob.drawn().getValue());
    EXPECT_EQ (spy.events, "");
}

TEST_F (SliderControls, ControlsCanBeDestroyedInAnyStateWithoutTouchingWhatIsGone)
{
    // Caption timer running, caption editor open, mid-drag, and under an ancestor's look.
    juce::LookAndFeel_V4 editorLook;
    window.setLookAndFeel (&editorLook);

    // State 0 leaves the caption timer running, state 1 leaves the caption editor open, and state
    // 2 stops in mid-drag.
    for (int state = 0; state < 3; ++state)
    {
        ParameterSpy spy (parameter ("band"));
        Placed<RotarySlider> knob (window, processor, "band", "BAND", { 0, 0, 48, 60 });
        Placed<HorizontalSlider> bar (window, processor, "bx", "BAND x", { 0, 70, 100, 20 });
        pumpMessages (20);

        if (state == 0)
        {
            setFromHost ("bx", 0.2f);
            auto& band = parameter ("band");
            band.setValueNotifyingHost (band.convertTo0to1 (0.2f));

            // Catch the caption while its 250 ms are running, however slow the machine.
            for (int i = 0; i < 200 && ! knob.caption().isTimerRunning(); ++i)
                pumpMessages (1);

            ASSERT_TRUE (knob.caption().isTimerRunning());
        }
        else if (state == 1)
        {
            window.doubleClick (bar.caption(), { 10, 4 });
            pumpMessages (20);
            ASSERT_NE (bar.caption().getCurrentTextEditor(), nullptr);
        }
        else
        {
            window.press (knob.drawn(), { 24, 40 });
            window.dragTo (knob.drawn(), { 24, 30 });
        }

        knob.control.reset();
        bar.control.reset();

        // A gesture begun is always ended, even when the control goes mid-drag.
        EXPECT_EQ (spy.count ('b'), spy.count ('e')) << spy.events;

        // The pressed knob no longer exists, so the release goes to the content to end the mouse
        // state before the next round.
        window.release (window.content, { 24, 30 });
        pumpMessages (300); // past any caption timer
    }

    window.setLookAndFeel (nullptr);
}
