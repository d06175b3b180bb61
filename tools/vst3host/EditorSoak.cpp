/*
 * Loads a plug-in, keeps its editor open for a given time and prints the processor time used.
 * parse fills the options and run does the rest: it creates the instance, shows the editor and
 * runs the message loop, while an optional thread feeds the instance noise. That thread ends
 * before the editor is deleted and the resources are released.
 */
#include "EditorSoak.h"

#include <sys/resource.h>

#include <iostream>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// Stereo noise in bursts, half a second loud (about -15 dBFS RMS) and half a second
// quiet (-40 dBFS), block after block at the pace of a sound card, so the needles
// swing, the bars jump and the holds fall. Made once, so the thread's own work is
// the plug-in's.
class NoiseStream : private juce::Thread
{
public:
    explicit NoiseStream (juce::AudioPluginInstance& p) : juce::Thread ("soak audio"), instance (p)
    {
        // processBlock reads its input from and writes its output to the same buffer, so it needs
        // the larger of the two channel counts.
        const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
        noise.setSize (channels, 4 * (int) sampleRate);
        buffer.setSize (channels, blockSize);

        juce::Random random (1234);
        const int burst = (int) sampleRate / 2;
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
            {
                // A burst is 22050 samples, so samples 0 to 22049 are loud and the next 22050
                // quiet. Uniform noise has an RMS of its peak over the square root of 3: 0.3 gives
                // about 0.173, or -15 dB.
                const float amplitude = (i / burst) % 2 == 0 ? 0.3f : 0.017f;
                noise.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
            }

        // Started last, because run reads the noise and the buffer at once.
        startThread (juce::Thread::Priority::high);
    }

    // Stopped here so that run is finished before the members it uses are destroyed.
    ~NoiseStream() override { stopThread (2000); }

private:
    void run() override
    {
        const double blockMs = 1000.0 * blockSize / sampleRate;
        auto due = juce::Time::getMillisecondCounterHiRes();
        int position = 0;

        while (! threadShouldExit())
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.copyFrom (ch, 0, noise, ch, position, blockSize);
            // Wrapping one block short of the end keeps every copy inside the noise: 176400 - 512
            // = 175888, so after position 175616 comes 176128 % 175888 = 240.
            position = (position + blockSize) % (noise.getNumSamples() - blockSize);

            instance.processBlock (buffer, midi);

            // Counted from the previous due time and not from now, so the rounding of the sleeps
            // does not add up. After a late block the wait is negative and the next block follows
            // at once.
            due += blockMs;
            const auto wait = due - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0.0)
                juce::Thread::sleep ((int) std::ceil (wait));
        }
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> noise, buffer;
    juce::MidiBuffer midi;
};

double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}
} // namespace

// On success index is left on the last argument used, not on the one after it.
bool EditorSoak::parse (const juce::StringArray& args, int& index, Options& options)
{
    if (args[index] != "--soak-editor" || index + 1 >= args.size())
        return false;

    options.seconds = args[++index].getDoubleValue();
    // Text without a number reads as 0 and is refused here.
    if (! (options.seconds > 0.0))
        return false;

    while (index + 1 < args.size())
    {
        const auto& next = args[index + 1];
        if (next == "--noise")
        {
            options.noise = true;
            ++index;
        }
        else if (next == "--size" && index + 2 < args.size())
        {
            const auto size = args[index + 2];
            // "570x1104" gives 570 and 1104. Without an "x" the height part is empty and reads as
            // 0, which is refused below.
            options.width = size.upToFirstOccurrenceOf ("x", false, true).getIntValue();
            options.height = size.fromFirstOccurrenceOf ("x", false, true).getIntValue();
            if (options.width <= 0 || options.height <= 0)
                return false;
            index += 2;
        }
        else
        {
            // An argument not known here is left for the caller, as is a "--size" with nothing
            // after it.
            break;
        }
    }

    return true;
}

int EditorSoak::run (const juce::File& bundle, const Options& options)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat (0)->findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        std::cerr << "no plug-in in '" << bundle.getFullPathName() << "'\n";
        return 1;
    }

    juce::String error;
    auto instance = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        std::cerr << "no instance: " << error << "\n";
        return 1;
    }
    // Done before the noise stream is made, since that takes its channel counts from the instance.
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::cerr << "no editor\n";
        return 1;
    }

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setTopLeftPosition (50, 50);
    editor->setVisible (true);
    editor->setSize (options.width, options.height);

    {
        std::unique_ptr<NoiseStream> stream;
        if (options.noise)
            stream = std::make_unique<NoiseStream> (*instance);

        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (options.seconds * 1000.0));
    }

    // Read back while the editor exists, as it may not have taken the size asked for.
    const auto shown = editor->getBounds();
    instance->editorBeingDeleted (editor.get());
    editor = nullptr;
    // Lets messages left over from closing the window be handled while the instance is still
    // there.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    instance->releaseResources();

    // The time covers the whole process since its start, loading and the noise thread included.
    std::cout << "editor " << shown.getWidth() << " x " << shown.getHeight() << " open for " << options.seconds << " s"
              << (options.noise ? " with noise" : "") << "\n"
              << "cpu seconds " << juce::String (cpuSeconds(), 3) << std::endl;
    return 0;
}
