// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wiring_words.h"

#include <array>
#include <utility>
#include <vector>

#include "wirings.h"

namespace wiring_words {

namespace {

// A Raspberry Pi's header: lines no other function of the board claims by default, in
// the order of their pins.
constexpr std::array<unsigned, Wiring::kMaxLines> kHeaderLines{17, 27, 22, 23, 24, 25, 5, 6};
// Entry i is the header pin of kHeaderLines[i], so the two tables must stay in the same order;
// headerPins and headerLines read the same first count of each.
constexpr std::array<unsigned, Wiring::kMaxLines> kHeaderPins{11, 13, 15, 16, 18, 22, 29, 31};

// "a, b, c" with `lastJoin` ("%1 or %2", "%1 and %2") before the last one.
Message listed(const std::vector<std::string> &items, const char *lastJoin)
{
    // Builds a nested Message from left to right. For "1","2","4", the first two go into "%1, %2"
    // and that result goes into lastJoin, giving "1, 2 or 4". Two items go straight into lastJoin,
    // one item stays plain, and an empty list returns a default Message.
    Message out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Message one = Message::plain(items[i]);
        if (i == 0)
            out = std::move(one);
        else if (i + 1 < items.size())
            out = Message(QT_TRANSLATE_NOOP("PortStatus", "%1, %2"), {std::move(out), std::move(one)});
        else
            out = Message(lastJoin, {std::move(out), std::move(one)});
    }
    return out;
}

std::vector<std::string> bytesOf(const Wiring &wiring)
{
    std::vector<std::string> bytes;
    // Gives one entry per state, in the order of wiring.states(), each written in decimal, so a
    // state of 4 becomes "4".
    for (const LineSet state : wiring.states())
        bytes.push_back(std::to_string(state));
    return bytes;
}

template<std::size_t N>
std::vector<std::string> first(const std::array<unsigned, N> &numbers, std::size_t count)
{
    std::vector<std::string> out;
    // Stops at N, so a count above the table's size yields only its N numbers and never reads past
    // the array.
    for (std::size_t i = 0; i < count && i < N; ++i)
        out.push_back(std::to_string(numbers[i]));
    return out;
}

std::string joined(const std::vector<std::string> &items, const char *separator)
{
    std::string out;
    // The separator goes only between items, never before the first; an empty list gives an empty
    // string.
    for (const auto &item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

} // namespace

Message lineCount(std::size_t count)
{
    //: How many lines, as in "give three GPIO lines"; a word for lines (feminine in Spanish).
    static constexpr const char *kWords[] = {
        QT_TRANSLATE_NOOP("PortStatus", "one"),   QT_TRANSLATE_NOOP("PortStatus", "two"),
        QT_TRANSLATE_NOOP("PortStatus", "three"), QT_TRANSLATE_NOOP("PortStatus", "four"),
        QT_TRANSLATE_NOOP("PortStatus", "five"),  QT_TRANSLATE_NOOP("PortStatus", "six"),
        QT_TRANSLATE_NOOP("PortStatus", "seven"), QT_TRANSLATE_NOOP("PortStatus", "eight"),
    };
    // Counts 1 to 8 take a translatable word; 0 and anything larger fall back to plain digits, so
    // 9 gives "9".
    if (count >= 1 && count <= std::size(kWords))
        return Message(kWords[count - 1]);
    return Message::plain(std::to_string(count));
}

Message statesOr(const Wiring &wiring)
{
    return listed(bytesOf(wiring), QT_TRANSLATE_NOOP("PortStatus", "%1 or %2"));
}

Message statesAnd(const Wiring &wiring)
{
    return listed(bytesOf(wiring), QT_TRANSLATE_NOOP("PortStatus", "%1 and %2"));
}

Message wiringNames(std::size_t lines)
{
    std::vector<std::string> names;
    // Names keep the order of wirings::kAll. A count of 0 matches every wiring; any other count
    // matches only wirings with that many lines. If none match, the result is listed()'s empty
    // Message.
    for (const Wiring &wiring : wirings::kAll)
        if (lines == 0 || wiring.lineCount() == lines)
            names.emplace_back(wiring.name());
    return listed(names, QT_TRANSLATE_NOOP("PortStatus", "%1 or %2"));
}

std::string linePlaces(std::size_t count)
{
    std::vector<std::string> places;
    // Unlike the header examples, this has no kMaxLines limit: 3 gives "L0,L1,L2".
    for (std::size_t i = 0; i < count; ++i)
        places.push_back("L" + std::to_string(i));
    return joined(places, ",");
}

std::string headerLines(std::size_t count)
{
    return joined(first(kHeaderLines, count), ",");
}

Message headerLinesAnd(std::size_t count)
{
    return listed(first(kHeaderLines, count), QT_TRANSLATE_NOOP("PortStatus", "%1 and %2"));
}

std::string headerPins(std::size_t count)
{
    // Pins are joined with ", " for reading, whereas the offsets use a bare comma: 3 gives "11,
    // 13, 15".
    return joined(first(kHeaderPins, count), ", ");
}

std::string adapterLines(std::size_t count)
{
    std::vector<std::string> lines;
    // Offsets count from 0 with no upper bound: 3 gives "0,1,2".
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back(std::to_string(i));
    return joined(lines, ",");
}

} // namespace wiring_words
