/*
 * Tests the editor's main panel: children placed at fixed design bounds, and three mode dots tied
 * to the "switches" parameter. HostRecorder listens to the processor for its own lifetime. It logs
 * each value of that parameter the host would receive, and counts gesture begins and ends, so
 * tests can tell whether clicks and host-side changes are echoed back. Clicks go through
 * triggerClick followed by pumping messages. A table of four host routes (direct set, set from
 * another thread, restored state, state restored on another thread) drives one follow-the-mode
 * check.
 */
#include "EditorTestFixture.h"

#include <thread>

namespace
{
// Records what the host would see of the parameter "switches".
class HostRecorder : public juce::AudioProcessorListener
{
public:
    // Registers in the constructor and unregisters in the destructor. Declared after the editor,
    // it stops listening before the editor goes.
    HostRecorder (PluginProcessor& p, int index) : processor (p), switchesIndex (index) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    // Values arrive normalised: the tests expect mode 0 as 0.0, mode 1 as 0.5 and mode 2 as 1.0.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override
    {
        if (parameterIndex == switchesIndex)
            values.push_back (newValue);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Begin and end share one counter, so any gesture at all makes it non-zero.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    PluginProcessor& processor;
    int switchesIndex;
    std::vector<float> values;
    int gestures = 0;
};

class MainPanelTest : public EditorTest
{
protected:
    // lpButton, neutralButton and hpButton, in the panel's child order.
    static std::vector<juce::ToggleButton*> dotsOf (PluginEditor& editor)
    {
        // EXPECT rather than ASSERT, so a wrong count is reported but the list is still returned.
        auto dots = childrenOfType<juce::ToggleButton> (panelOf (editor));
        EXPECT_EQ (dots.size(), 3u);
        return dots;
    }

    static std::vector<bool> dotStates (PluginEditor& editor)
    {
        std::vector<bool> states;

        for (auto* dot : dotsOf (editor))
            states.push_back (dot->getToggleState());

        return states;
    }

    // The same path as a completed mouse click on the dot.
    static void click (juce::ToggleButton& dot)
    {
        // triggerClick delivers the click through the message queue, so messages are pumped before
        // any state is read.
        dot.triggerClick();
        pumpMessages (30);
    }

    int switchesParameterIndex() const { return processor.apvts.getParameter ("switches")->getParameterIndex(); }
};

// Expected dot states in child order: low-pass, neutral, high-pass.
const std::vector<bool> lpOn { true, false, false }, neutralOn { false, true, false }, hpOn { false, false, true };

TEST_F (MainPanelTest, ChildrenSitAtTheirDesignBounds)
{
    auto editor = openEditor();
    auto& panel = panelOf (*editor);

    // Whatever the panel's own size, the children keep their places.
    panel.setBounds (0, 0, 37, 500);

    // Eighteen rectangles in child order; index 17 is the footer.
    const juce::Rectangle<int> expected[] = {
        { 8, 56, 48, 60 },  { 56, 56, 48, 60 },  { 104, 56, 48, 60 },  { 104, 200, 48, 24 }, // low band high master
        { 8, 116, 48, 60 }, { 56, 116, 48, 60 }, { 56, 176, 48, 24 },  { 104, 116, 48, 60 }, // cutoffl cutoffr spread res
        { 8, 200, 48, 24 }, { 56, 200, 48, 24 }, { 8, 176, 48, 24 },                         // image inject allpass
        { 20, 32, 24, 24 }, { 68, 32, 24, 24 },  { 116, 32, 24, 24 },                        // the dots
        { 8, 8, 48, 24 },   { 56, 8, 48, 24 },   { 104, 8, 48, 24 },   { 0, 224, 160, 16 },  // lx bx hx footer
    };

    ASSERT_EQ (panel.getNumChildComponents(), (int) std::size (expected));

    for (int i = 0; i < panel.getNumChildComponents(); ++i)
    {
        EXPECT_EQ (panel.getChildComponent (i)->getBounds(), expected[i]) << "child " << i;
        EXPECT_TRUE (panel.getChildComponent (i)->isVisible());
    }

    EXPECT_NE (dynamic_cast<Footer*> (panel.getChildComponent (17)), nullptr);
}

TEST_F (MainPanelTest, DotsShowTheModeReadWhenTheWindowOpens)
{
    EXPECT_EQ (dotStates (*openEditor()), neutralOn);

    setSwitches (2);
    EXPECT_EQ (dotStates (*openEditor()), hpOn);

    setSwitches (0);
    EXPECT_EQ (dotStates (*openEditor()), lpOn);
}

TEST_F (MainPanelTest, ClickingADotSetsTheModeWithoutAGesture)
{
    setSwitches (0);
    auto editor = openEditor();
    HostRecorder host (processor, switchesParameterIndex());

    click (*dotsOf (*editor)[2]);

    EXPECT_EQ (dotStates (*editor), hpOn);
    EXPECT_EQ (switchesIndex(), 2);
    // Mode 2 reaches the host once as 1.0, with no begin or end gesture around it.
    EXPECT_EQ (host.values, std::vector<float> { 1.0f });
    EXPECT_EQ (host.gestures, 0);

    click (*dotsOf (*editor)[1]);

    EXPECT_EQ (dotStates (*editor), neutralOn);
    EXPECT_EQ (switchesIndex(), 1);
    EXPECT_EQ (host.values, (std::vector<float> { 1.0f, 0.5f }));
    EXPECT_EQ (host.gestures, 0);
}

TEST_F (MainPanelTest, ClickingTheDotThatIsOnSendsNothing)
{
    auto editor = openEditor();
    HostRecorder host (processor, switchesParameterIndex());

    // The neutral dot is already on, so clicking it changes nothing and reports nothing.
    click (*dotsOf (*editor)[1]);

    EXPECT_EQ (dotStates (*editor), neutralOn);
    EXPECT_EQ (switchesIndex(), 1);
    EXPECT_TRUE (host.values.empty());
    EXPECT_EQ (host.gestures, 0);
}

// Every way a host changes the mode, each from LP to HP and back, whichever
// thread it comes from.
struct HostModeChange
{
    const char* what;
    void (*change) (PluginProcessor&, int index);
};

void setFromHost (PluginProcessor& processor, int index)
{
    auto* switches = processor.apvts.getParameter ("switches");
    // convertTo0to1 maps the mode index to the normalised value. setValueNotifyingHost then
    // informs every listener, HostRecorder included.
    switches->setValueNotifyingHost (switches->convertTo0to1 ((float) index));
}

juce::MemoryBlock stateBlockWithMode (int index)
{
    // A separate processor holds the mode, so the saved block carries it without touching the one
    // under test.
    PluginProcessor saved;
    setFromHost (saved, index);
    juce::MemoryBlock block;
    saved.getStateInformation (block);
    return block;
}

void restoreState (PluginProcessor& processor, int index)
{
    const auto block = stateBlockWithMode (index);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void automateFromAnotherThread (PluginProcessor& processor, int index)
{
    // The join keeps the lambda's reference to the processor valid. The change arrives off the
    // message thread, so the editor catches up only when messages are pumped.
    std::thread automation ([&processor, index] { setFromHost (processor, index); });
    automation.join();
}

void restoreFromAnotherThread (PluginProcessor& processor, int index)
{
    const auto block = stateBlockWithMode (index);
    // block lives on this frame until join returns, so capturing it by reference is bounded by the
    // thread.
    std::thread restore ([&processor, &block] { processor.setStateInformation (block.getData(), (int) block.getSize()); });
    restore.join();
}

const HostModeChange hostModeChanges[] = {
    { "a host's own control on the message thread", setFromHost },
    { "automation from the audio thread", automateFromAnotherThread },
    { "a restored state", restoreState },
    { "a state restored on another thread", restoreFromAnotherThread },
};

TEST_F (MainPanelTest, DotsFollowTheModeWhateverChangesIt)
{
    for (const auto& hostChange : hostModeChanges)
    {
        SCOPED_TRACE (hostChange.what);
        // Each route starts from neutral with a fresh editor and a fresh recorder.
        setSwitches (1);
        auto editor = openEditor();
        HostRecorder host (processor, switchesParameterIndex());

        hostChange.change (processor, 0);
        pumpMessages (30);
        EXPECT_EQ (switchesIndex(), 0);
        EXPECT_EQ (dotStates (*editor), lpOn);

        hostChange.change (processor, 2);
        pumpMessages (30);
        EXPECT_EQ (switchesIndex(), 2);
        EXPECT_EQ (dotStates (*editor), hpOn);

        // Following the host sends nothing back to it.
        EXPECT_EQ (host.values, (std::vector<float> { 0.0f, 1.0f }));
        // The values 0.0 and 1.0 are the host's own changes. Nothing further came back from the
        // editor while it followed them.
        EXPECT_EQ (host.gestures, 0);
    }
}

TEST_F (MainPanelTest, AClickAfterAHostChangeReachesTheHostOnceWithTheClickedMode)
{
    setSwitches (0);
    auto editor = openEditor();
    // The mode changes while the editor is already showing, so the dots must follow rather than
    // read it at opening.
    setSwitches (2);
    pumpMessages (30);
    ASSERT_EQ (dotStates (*editor), hpOn);

    // The dot being turned off asks for its own mode first; only the clicked one arrives.
    HostRecorder host (processor, switchesParameterIndex());
    click (*dotsOf (*editor)[1]);

    EXPECT_EQ (dotStates (*editor), neutralOn);
    EXPECT_EQ (switchesIndex(), 1);
    // Only the clicked mode, 0.5, is reported, despite the dot being turned off.
    EXPECT_EQ (host.values, std::vector<float> { 0.5f });
    EXPECT_EQ (host.gestures, 0);

}
} // namespace
