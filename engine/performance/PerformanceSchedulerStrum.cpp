// The strum half of the performance scheduler: the held chord's layout on the
// strings, strummed strikes, and the stops of strum notes.

#include "engine/common/Articulation.h"
#include "engine/performance/PerformanceScheduler.h"
#include "engine/common/RandomHelpers.h"

#include <algorithm>
#include <cmath>

namespace pg
{

namespace
{
constexpr float minVelocity = 1.0f / 127.0f;
constexpr float defaultStrumVelocity = 0.7f;
constexpr std::uint64_t tagCounterMask = ~(editorTagBit | strumTagBit);

// The events of a withdrawn strum note: its strikes from one time on, its noises
// and stops from another.
bool isWithdrawable (const PerformanceEvent& e, std::uint64_t strikesFrom, std::uint64_t othersFrom) noexcept
{
    if (e.type == PerformanceEvent::strumStrike)
        return e.time >= strikesFrom;
    return (e.type == PerformanceEvent::strumNoise || e.type == PerformanceEvent::stopTag) && e.time >= othersFrom;
}
} // namespace

void PerformanceScheduler::updateChordShape (int ch)
{
    chordShape[ch] = assignChordToStrings (openNotes, stringCount, heldCount[ch], stringOfHeldNote[ch],
                                           heldNoteSerial[ch]);
}

const StrumEntry& PerformanceScheduler::getStrumEntry (int channel, int stringIndex) const noexcept
{
    return strumEntries[channelIndex (channel)][std::clamp (stringIndex, 0, maxStrings - 1)];
}

void PerformanceScheduler::removeStrumEvents (std::uint64_t tag, std::uint64_t strikesFrom, std::uint64_t othersFrom)
{
    removeEventsIf ([&] (const PerformanceEvent& e) {
        return e.tag == tag && isWithdrawable (e, strikesFrom, othersFrom);
    });
}

bool PerformanceScheduler::strumChord (const PerformanceEvent& trigger, std::uint64_t now, bool fromLastString)
{
    const int ch = channelIndex (trigger.channel);
    const int channel = ch + 1;
    const std::uint64_t due = now + (std::uint64_t) latency;

    // A strike of an earlier strum that is still beyond the lookahead has not been
    // heard yet: withdraw it and stop whatever of it has started. All withdrawn
    // notes go in one pass over the queue.
    std::uint64_t withdrawnTags[maxStrings];
    int withdrawnNotes[maxStrings];
    int withdrawn = 0;
    for (auto& entry : strumEntries[ch])
    {
        if (entry.tag == 0 || entry.strikeTime < due)
            continue;
        withdrawnTags[withdrawn] = entry.tag;
        withdrawnNotes[withdrawn++] = entry.note;
        entry = {};
    }
    if (withdrawn > 0)
    {
        removeEventsIf ([&] (const PerformanceEvent& e) {
            return std::find (withdrawnTags, withdrawnTags + withdrawn, e.tag) != withdrawnTags + withdrawn
                && isWithdrawable (e, due, now);
        });
        for (int k = 0; k < withdrawn; ++k)
            if (! pushStopEvent (withdrawnTags[k], now, channel, withdrawnNotes[k]))
                return false;
    }

    // With no chord held the open strings are strummed muted.
    ChordShape notes = chordShape[ch];
    const bool muted = std::none_of (notes.begin(), notes.begin() + stringCount, [] (int note) { return note >= 0; });
    if (muted)
        for (int s = 0; s < stringCount; ++s)
            notes[(std::size_t) s] = openNotes[s];

    const float v = std::isfinite (trigger.amount) ? std::clamp (trigger.amount, minVelocity, 1.0f)
                                                   : defaultStrumVelocity;

    // Loud strums sweep faster, soft ones slower, by the dynamics setting.
    const double span = std::exp2 ((double) settings.strumDynamics * 2.0 * (0.5 - (double) v)) * (double) settings.strumTime
                      * (sampleRate * 0.001);
    const double jitterSpan = span * 0.012;
    const int lead = std::min (latencyForPrePick (settings.prePickMs), latency);
    const double positions = (double) std::max (stringCount - 1, 1);

    int first = -1;
    long long previousOffset = 0;
    for (int i = 0; i < stringCount; ++i)
    {
        const int string = fromLastString ? stringCount - 1 - i : i;
        const int note = notes[(std::size_t) string];
        if (note < 0)
            continue;

        const std::uint32_t r1 = xorshift32 (strumRandom);
        const std::uint32_t r2 = xorshift32 (r1);
        strumRandom = r2;
        const double u1 = unitFromBits (r1);
        const float u2 = (float) unitFromBits (r2);

        // Strings follow a slightly accelerating sweep; later strings get a little
        // timing jitter and always land at least one sample after the previous one.
        const bool isFirst = first < 0;
        if (isFirst)
            first = i;
        const double j = (double) (i - first) / positions;
        const double nominal = (0.18 * j * j + 0.82 * j) * span;
        long long offset = std::max (std::llround (isFirst ? nominal : nominal + (u1 - 0.5) * jitterSpan), 0LL);
        if (! isFirst && offset <= previousOffset)
            offset = previousOffset + 1;
        previousOffset = offset;
        const std::uint64_t strikeTime = due + (std::uint64_t) offset;

        const std::uint64_t tag = ((++nextNoteTag) & tagCounterMask) | strumTagBit;
        const float jf = (float) j;
        const float w = std::clamp ((0.985f - 0.055f * jf + (u2 - 0.5f) * 0.035f) * v, minVelocity, 1.0f);

        int articulation = Articulation::heavyMute;
        if (! muted)
            articulation = trigger.articulation != 0 ? trigger.articulation
                                                     : currentArticulation (channel, note, v);

        PerformanceEvent strike;
        strike.type = PerformanceEvent::strumStrike;
        strike.channel = channel;
        strike.note = note;
        strike.string = string;
        strike.amount = w;
        strike.fretPosition = (float) (note - openNotes[string]);
        strike.legato = false;
        strike.articulation = articulation;
        strike.time = strikeTime;
        strike.tag = tag;

        auto& entry = strumEntries[ch][string];
        const auto oldTag = entry.tag;
        const int oldNote = entry.note;
        // A different note (or a muted strike) replaces the old one before the
        // strike; the same note is restruck first, so its ringing string carries on.
        const bool restrike = oldTag != 0 && oldNote == note && ! muted;
        if (oldTag != 0 && ! restrike && ! pushStopEvent (oldTag, strikeTime, channel, oldNote))
            return false;

        if (! pushStrikeWithNoise (strike, PerformanceEvent::strumNoise, lead))
            return false;

        if (restrike && ! pushStopEvent (oldTag, strikeTime, channel, oldNote))
            return false;

        // Muted strings are damped by the hand: 35 ms, up to 50 ms for hard strums.
        if (muted)
        {
            const auto hold = std::lround (((double) v * 0.015 + 0.035) * sampleRate);
            if (! pushStopEvent (tag, strikeTime + (std::uint64_t) hold, channel, note))
                return false;
        }

        entry.tag = tag;
        entry.strikeTime = strikeTime;
        entry.note = note;
    }

    return true;
}

bool PerformanceScheduler::finishStrumEntry (StrumEntry& entry, std::uint64_t now, int channel)
{
    const std::uint64_t due = now + (std::uint64_t) latency;
    const auto oldTag = entry.tag;
    const int oldNote = entry.note;
    const bool pending = entry.strikeTime >= due;
    if (pending)
        removeStrumEvents (oldTag, due, now);
    entry = {};
    // A withdrawn strike leaves only its noise to cut now; a strike already within
    // the lookahead is stopped one lookahead later, like a note-off.
    return pushStopEvent (oldTag, pending ? now : due, channel, oldNote);
}

bool PerformanceScheduler::cancelChannelStrums (int ch, std::uint64_t now, int channel)
{
    for (auto& entry : strumEntries[ch])
        if (entry.tag != 0 && ! finishStrumEntry (entry, now, channel))
            return false;

    advanceStopEvents (channel, now + (std::uint64_t) latency, -1);

    std::fill (std::begin (heldCount[ch]), std::end (heldCount[ch]), std::uint8_t (0));
    std::fill (std::begin (heldNoteSerial[ch]), std::end (heldNoteSerial[ch]), std::uint64_t (0));
    std::fill (std::begin (stringOfHeldNote[ch]), std::end (stringOfHeldNote[ch]), -1);
    chordShape[ch].fill (-1);
    return true;
}

} // namespace pg
