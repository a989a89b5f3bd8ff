#pragma once

#include "engine/common/EffectSettings.h"
#include "engine/common/EngineParameters.h"
#include "engine/performance/Instrument.h"
#include "engine/fx/EffectsRack.h"
#include "processor/BypassFade.h"
#include "processor/HostProgramRequest.h"
#include "processor/KeySwitchSet.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterTreeMigration.h"
#include "processor/PresetBaseline.h"
#include "processor/UiNoteEvent.h"
#include "processor/VoiceDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>

namespace pg
{

// The instrument's audio processor: owns the parameters, the instrument (the
// strings and their performance), the effects rack and the display fields.
class PvmsProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numDisplayedVoices = 128;

    PvmsProcessor();
    ~PvmsProcessor() override;

    const juce::String getName() const override { return "Palvern Guitar"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 60.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Cabinet impulse response (message thread). Failures carry a message for the user.
    juce::Result loadCabinetData (const juce::MemoryBlock& bytes, const juce::String& name);
    juce::Result loadCabinetFile (const juce::File& file);
    void loadDefaultCabinet();
    juce::String getCabinetName() const;
    juce::String getCabinetHash() const;
    juce::MemoryBlock getCabinetData() const;

    // Factory presets (the programs), instrument profiles and guitar types. Message thread.
    // applyFactoryPreset writes a program at once and tells the host (the editor's choice);
    // the host's own program call (setCurrentProgram) is written after that call returns.
    void applyFactoryPreset (int index);
    static juce::StringArray getFactoryPresetNames();
    void selectGuitarModel (int model);
    void selectGuitarRange (int type);
    void writeCalibrationParameters (const EngineParameters& block);
    int getStringCount() const;
    float getStringGauge (int stringIndex) const;
    int getOpenStringNote (int stringIndex) const;

    // Stored state and the preset baseline. Message thread.
    juce::Result applyStateTree (const juce::ValueTree& tree);
    juce::ValueTree normaliseParameterTree (const juce::ValueTree& tree, bool strict) const;
    void capturePresetBaseline();
    bool isPresetModified() const;
    juce::String getCurrentPresetName() const;

    // A state given to setStateInformation that could not be applied changes
    // nothing; the refusal is kept for the editor to report until a state is
    // applied, the report is dismissed, or the sound changes (a parameter, the
    // key switches or the cabinet). Message thread or the host's state calls.
    struct StateRefusal
    {
        int serial = 0;      // new for every refusal
        juce::String reason; // what applyStateTree returned, in English
        juce::File keptCopy; // where the refused state is kept, when the program kept it
    };
    // The refusal still to report, if any (one the sound has moved on from is dropped here).
    std::optional<StateRefusal> getStateRefusal();
    void dismissStateRefusal (int serial);
    // Records where the refused state was kept (the standalone program moves its settings file aside).
    void setStateRefusalCopy (const juce::File& copy);

    // Preset files (".pvg"). Message thread; failures carry a message for the user.
    juce::Result loadPresetFile (const juce::File& file);
    juce::Result savePresetFile (const juce::File& file);

    // Per-block snapshots, read through the cached raw-value pointers.
    EngineParameters makeEngineParameters() const;
    EffectSettings makeEffectSettings() const;

    // Message thread: sets a parameter in its own units as one complete change
    // gesture. A value that is not finite takes the parameter's default.
    void setParameterValue (const juce::String& id, float value);
    float getParameterValue (const juce::String& id) const;
    // The same by index, as the program's own code names its parameters.
    void setParameterValue (param::Index index, float value) { setParameterValue (parameterId (index), value); }
    float getParameterValue (param::Index index) const noexcept { return raw (index); }

    // Clears everything that is playing. Audio thread (or with processing stopped).
    void resetPerformance();

    // Editor notes and the audition phrase (message thread). The requests reach the
    // audio thread only through the note queue and the audition command word.
    static constexpr int uiQueueSize = 1024;
    static constexpr int maxPendingUiNotes = EventExecutor::maxPendingUiNotes;
    bool pushUiEvent (const PerformanceEvent& event);
    bool strikeUiNote (std::uint64_t id, int string, float fretPosition, float velocity);
    bool slideUiNote (std::uint64_t id, float fretPosition);
    bool releaseUiNote (std::uint64_t id);
    void startAudition();
    void stopAudition();
    // The audition as the editor shows it: a start or stop not yet taken by the
    // audio thread shows at once; the audio thread alone writes what it plays.
    bool isAuditionPlaying() const noexcept;
    float getAuditionProgress() const noexcept;
    static std::uint64_t editorTag (std::uint64_t id) noexcept;

    // Key switches of manual string allocation (message thread).
    void setKeySwitch (int slot, int note) noexcept { keySwitches.setKeySwitch (slot, note); }
    KeySwitchSet::Notes getKeySwitches() const noexcept { return keySwitches.getKeySwitches(); }
    int getKeySwitch (int slot) const noexcept { return keySwitches.getKeySwitch (slot); }
    // False only for a note that is one of the played strings' key switches in manual allocation.
    bool isKeySwitchNoteFree (int note) const;

    // Sees every event as it is executed, with the scheduler time of the block's
    // first sample. Set it only while no block is being processed.
    using EventListener = Instrument::EventListener;
    void setEventListener (EventListener* listener) noexcept { instrument.setEventListener (listener); }

    juce::AudioProcessorValueTreeState parameters;

    // Display and control fields shared with the editor.
    std::atomic<float> peakLevel { 0.0f };
    std::atomic<int> liveVoiceCount { 0 };
    std::atomic<bool> resetRequested { false };
    std::array<VoiceDisplay, numDisplayedVoices> voiceDisplays;
    std::array<std::atomic<int>, maxStrings> strumFrets;

    std::atomic<int> currentPresetIndex { 0 };
    KeySwitchSet keySwitches;

    // Between prepareToPlay and releaseResources: blocks can come. The
    // standalone program prepares the processor only while an audio output is open.
    bool isPreparedToPlay() const noexcept { return preparedToPlay.load(); }

    // The latency the audio thread wants reported. The host is told from the
    // message thread, because telling it takes locks and posts messages.
    int getPendingLatency() const noexcept { return pendingLatency.load(); }
    void reportPendingLatency();
    // Message thread, on a timer: carries out what the audio thread asked for
    // (the latency to report, the editor's performance to stop when its table
    // of notes was full).
    void completeAudioRequests();

    const StringEngine& getEngine() const noexcept { return instrument.getEngine(); }
    const PerformanceScheduler& getScheduler() const noexcept { return instrument.getScheduler(); }
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }

private:
    class AudioRequestTimer : private juce::Timer
    {
    public:
        explicit AudioRequestTimer (PvmsProcessor& p) : owner (p) { startTimer (20); }
        ~AudioRequestTimer() override { stopTimer(); }

    private:
        void timerCallback() override { owner.completeAudioRequests(); }
        PvmsProcessor& owner;
    };

    float raw (int index) const noexcept { return rawParameterValues[(size_t) index]->load(); }
    bool rawBool (int index) const noexcept { return raw (index) > 0.5f; }
    Instrument::PerformanceSettings makePerformanceSettings() const;
    bool handleMidiMessage (const juce::MidiMessage& message, int sampleOffset,
                            const KeySwitchSet::Notes& keySwitchNotes);
    void clearPerformanceDisplays();
    void processUiEvents();
    void scheduleUiEvents (int start, int count, bool& ok);
    void cancelUiPerformance();
    void scheduleAudition();
    void updateAuditionProgress();
    void updateTransport (int numSamples);
    void publishDisplays (const float* left, const float* right, int numSamples);
    static float outputGainFor (float outputDb);
    void setReportedLatency (int samples);
    static ParameterBounds makeParameterBounds (juce::AudioProcessorValueTreeState& state);
    PresetBaseline captureSound() const;
    void recordStateRefusal (const juce::String& reason);
    bool loadDefaultCabinetData(); // loadDefaultCabinet without telling the host
    void writeFactoryPreset (int index);
    void applyHostProgram();

    Instrument instrument;
    EffectsRackHandle effectsRack;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain { 0.0f };
    BypassFade bypassFade;
    bool bypassedBlock = false; // set while processBlockBypassed runs the block
    std::array<std::atomic<float>*, numParameters> rawParameterValues {};

    bool wasPlaying = false;
    bool hadTransportTime = false;
    std::int64_t expectedTransportTime = 0;
    double currentSampleRate = 48000.0;

    // Editor note queue (single producer: message thread; single consumer: audio thread).
    juce::AbstractFifo uiEventFifo { uiQueueSize };
    std::array<UiNoteEvent, uiQueueSize> uiEvents {};
    std::atomic<std::uint32_t> uiEpoch { 0 };
    std::uint32_t audioEpoch = 0;
    std::atomic<int> auditionCommand { 0 }; // message thread writes 1 (start) or -1 (stop); the audio thread clears it
    // Written by the audio thread only (or with processing stopped).
    std::atomic<bool> auditionActive { false };
    std::atomic<float> auditionProgress { 0.0f };
    std::atomic<bool> editorNotesFull { false }; // audio thread sets, the message thread takes
    std::atomic<bool> preparedToPlay { false };

    juce::CriticalSection presetLock; // message thread only; also guards the state refusal
    juce::String presetName { "S / Clean Steel" };
    PresetBaseline presetBaseline;
    std::optional<StateRefusal> stateRefusal;
    PresetBaseline soundAtRefusal;
    int lastRefusalSerial = 0;
    const ParameterBounds parameterBounds = makeParameterBounds (parameters);
    juce::MemoryBlock cabinetData;
    juce::String cabinetName, cabinetHash;
    std::atomic<int> pendingLatency { -1 };
    AudioRequestTimer audioRequestTimer { *this };
    HostProgramRequest hostProgram { *this, [this] { applyHostProgram(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PvmsProcessor)
};

} // namespace pg
