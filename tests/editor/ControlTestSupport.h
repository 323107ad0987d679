#pragma once

// Helpers for the control tests: a drawing recorder, a scaled test window
// driven by synthesized mouse events, and a spy on a parameter's traffic.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "HoverLabel.h"

//==============================================================================
// One filled shape as the drawing code handed it to the graphics context.
struct DrawnShape
{
    juce::Path path;
    juce::Colour colour;
};

// Renders into an image like the software renderer does and also keeps every
// filled path with the colour it was filled with, so tests can check both the
// exact geometry and the pixels.
class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    explicit RecordingContext (const juce::Image& image) : inner (image) {}

    std::vector<DrawnShape> shapes;
    int glyphsDrawn = 0;

    bool isVectorDevice() const override                                   { return inner.isVectorDevice(); }
    void setOrigin (juce::Point<int> o) override                           { inner.setOrigin (o); }
    void addTransform (const juce::AffineTransform& t) override            { inner.addTransform (t); }
    float getPhysicalPixelScaleFactor() override                           { return inner.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override          { return inner.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override  { return inner.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override     { inner.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { inner.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { inner.clipToImageAlpha (i, t); }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override     { return inner.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override                    { return inner.getClipBounds(); }
    bool isClipEmpty() const override                                      { return inner.isClipEmpty(); }
    void saveState() override                                              { inner.saveState(); }
    void restoreState() override                                           { inner.restoreState(); }
    void beginTransparencyLayer (float opacity) override                   { inner.beginTransparencyLayer (opacity); }
    void endTransparencyLayer() override                                   { inner.endTransparencyLayer(); }
    void setFill (const juce::FillType& f) override                        { fill = f; inner.setFill (f); }
    void setOpacity (float o) override                                     { inner.setOpacity (o); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { inner.setInterpolationQuality (q); }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override   { record (rectanglePath (r.toFloat()), {}); inner.fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override               { record (rectanglePath (r), {}); inner.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override       { for (auto& rect : r) record (rectanglePath (rect), {}); inner.fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { record (p, t); inner.fillPath (p, t); }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { inner.drawImage (i, t); }
    void drawLine (const juce::Line<float>& l) override                    { inner.drawLine (l); }
    void setFont (const juce::Font& f) override                            { inner.setFont (f); }
    const juce::Font& getFont() override                                   { return inner.getFont(); }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override    { ++glyphsDrawn; inner.drawGlyph (glyph, t); }

private:
    static juce::Path rectanglePath (juce::Rectangle<float> r)
    {
        juce::Path p;
        p.addRectangle (r);
        return p;
    }

    void record (const juce::Path& p, const juce::AffineTransform& t)
    {
        auto transformed = p;
        transformed.applyTransform (t);
        shapes.push_back ({ transformed, fill.colour });
    }

    juce::LowLevelGraphicsSoftwareRenderer inner;
    juce::FillType fill;
};

// The points of a path, in the order they were added.
inline std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it (path);

    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath
            || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);
    }

    return points;
}

// A thick line is filled as a four-cornered outline: the two ends of the line
// are the middles of its two short sides.
inline juce::Line<float> lineOfThickLine (const juce::Path& path)
{
    const auto p = pathPoints (path);

    if (p.size() != 4)
        return {};

    return { (p[0] + p[1]) / 2.0f, (p[2] + p[3]) / 2.0f };
}

inline bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

inline bool imageIsEmpty (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// The component and its children painted into a transparent image at the given scale.
inline juce::Image renderComponent (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB,
                       juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale)),
                       true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

// What a caption line looks like when it paints the given text.
inline juce::Image renderCaptionText (const juce::String& text, int width, int height)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xffdedede));
    g.setFont (12.0f);
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height),
                juce::Justification::centred, true);
    return image;
}

inline HoverLabel* captionLabelOf (juce::Component& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<HoverLabel*> (child))
            return label;

    return nullptr;
}

//==============================================================================
// A desktop window whose content is drawn at twice its size, as the editor
// draws its panel, so that everything placed in `content` lives in design units.
class ControlTestWindow : public juce::Component
{
public:
    explicit ControlTestWindow (int designWidth = 160, int designHeight = 240, float scale = 2.0f)
    {
        // Keep the real pointer away from the window unless a test moves it.
        warpPointer ({ 1200, 1000 });

        addAndMakeVisible (content);
        content.setBounds (0, 0, designWidth, designHeight);
        content.setTransform (juce::AffineTransform::scale (scale));
        setBounds (40, 40, juce::roundToInt ((float) designWidth * scale), juce::roundToInt ((float) designHeight * scale));
        setOpaque (true);
        addToDesktop (0);
        setVisible (true);
        pumpMessages (60);
        toFront (true);
        pumpMessages (20);
    }

    ~ControlTestWindow() override
    {
        juce::ModifierKeys::currentModifiers = {};
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff262626)); }

    // Synthesized mouse input, delivered the way the window system's events are.
    void mouse (juce::Component& target, juce::Point<float> localPosition, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                     getLocalPoint (&target, localPosition), mods,
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation,
                                     juce::Time::currentTimeMillis());
    }

    void press (juce::Component& target, juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        mouse (target, p, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void dragTo (juce::Component& target, juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        press (target, p, keys);
    }

    void release (juce::Component& target, juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        mouse (target, p, keys.withoutMouseButtons());
    }

    void click (juce::Component& target, juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        press (target, p, keys);
        release (target, p, keys);
    }

    void doubleClick (juce::Component& target, juce::Point<float> p)
    {
        click (target, p);
        click (target, p);
    }

    // Moves the pointer: the real one, which the framework asks where it is, and
    // the framework's view of it, through a synthesized move.
    void movePointerTo (juce::Component& target, juce::Point<float> localPosition)
    {
        warpPointer (target.localPointToGlobal (localPosition).roundToInt());
        mouse (target, localPosition, {});
        pumpMessages (20);
    }

    static void warpPointer (juce::Point<int> screenPosition)
    {
        juce::Desktop::setMousePosition (screenPosition);
        juce::Desktop::getMousePosition(); // a round trip, so the move reaches the display now
        pumpMessages (60);
    }

    juce::Component content;
};

//==============================================================================
// Counts what a host would see of one parameter: 'b' for a begun gesture,
// 'v' for a value, 'e' for an ended gesture.
class ParameterSpy : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterSpy (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterSpy() override { parameter.removeListener (this); }

    void clear()
    {
        events.clear();
        values.clear();
    }

    int count (char kind) const { return (int) std::count (events.begin(), events.end(), kind); }

    std::string events;
    std::vector<float> values;

private:
    void parameterValueChanged (int, float newValue) override
    {
        events += 'v';
        values.push_back (newValue);
    }

    void parameterGestureChanged (int, bool starting) override { events += starting ? 'b' : 'e'; }

    juce::AudioProcessorParameter& parameter;
};
