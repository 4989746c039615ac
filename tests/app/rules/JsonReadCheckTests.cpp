#include <gtest/gtest.h>

#include "app/JsonReadCheck.h"
#include "app/WebAnswerParsers.h"
#include "app/WebRequest.h"

#include <juce_core/juce_core.h>

namespace
{
    constexpr int maxNesting = 32;

    /** Whether the framework's reader gives a document (an object or an array) for the text. */
    bool readerGivesDocument (const juce::String& text)
    {
        juce::var root;
        return juce::JSON::parse (text, root).wasOk() && (root.isObject() || root.isArray());
    }

    juce::File getSeedFolder()
    {
        return juce::File (PELLION_SOURCE_DIR).getChildFile ("tests/fuzz/corpus/fuzz_web_answers");
    }
}

TEST (JsonReadCheck, TurnsAwayOnlyWhatTheReaderRejects)
{
    struct Case { const char* text; bool reads; };

    const Case cases[] = {
        // What the reader takes, leniencies included.
        { "{\"a\":[1, -2, 'x', \"y\\u0041\", true, false, null, {}]}", true },
        { "  [ ]  trailing words", true },
        { "{\"a\":1,}", true },
        { "[1,]", true },
        { "[\"\\q\"]", true },
        { "{\"a\":[1.5e3, -0.25, 1.e5, 7E-2 , 0.5]}", true },
        // What it rejects.
        { "", false },
        { "   ", false },
        { "7", false },
        { "\"text\"", false },
        { "{", false },
        { "[1,", false },
        { "{\"a\"}", false },
        { "{\"a\" 1}", false },
        { "{'a':1}", false },
        { "{\"\":1}", false },
        { "{\"a\":1 \"b\":2}", false },
        { "[tru]", false },
        { "[nul, 1]", false },
        { "[1x]", false },
        { "[\"\\u12G4\"]", false },
        { "[\"\\u0000\"]", false },
        { "[\"open", false },
        { "[1 2]", false },
        { "[1.5 @", false },
        { "[1.2.3]", false },
        { "[2e]", false },
        { "[1e+ ]", false },
        { "[3.5e2x]", false },
        { "[@]", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ASSERT_EQ (readerGivesDocument (c.text), c.reads) << "the table is wrong about the reader";
        EXPECT_EQ (JsonReadCheck::mayGiveDocument (c.text, maxNesting), c.reads);
    }
}

TEST (JsonReadCheck, LeavesToTheReaderWhatItCannotFollow)
{
    // At a '-' without a digit, or deeper than the limit, the walk stops and turns nothing away,
    // whatever follows.
    for (auto* text : { "[- x @", "[[[[@" })
        EXPECT_TRUE (JsonReadCheck::mayGiveDocument (text, 3)) << text;
}

TEST (JsonReadCheck, NeverTurnsAwayATextTheReaderReadsAmongMutatedAnswers)
{
    // The fuzzer's seeds, and many texts made from them by changing, cutting and inserting the
    // characters the reader cares about: the check must not refuse one the reader reads, and
    // should refuse most that the reader rejects.
    juce::Array<juce::String> seeds;

    for (auto& file : getSeedFolder().findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));

        // As the fuzzer reads a seed: the first byte picks the reader, the rest is the answer.
        if (bytes.getSize() > 1)
            seeds.add (WebRequest::bodyToText (static_cast<const char*> (bytes.getData()) + 1, bytes.getSize() - 1));
    }

    ASSERT_GE (seeds.size(), 4);

    const char* const pieces[] = { "{", "}", "[", "]", ",", ":", "\"", "'", "\\", "-", "1", "e", ".", " ", "t", "\\u00" };
    juce::Random random (20261212);
    int rejectedByReader = 0, turnedAway = 0;

    for (int i = 0; i < 20000; ++i)
    {
        auto text = seeds[random.nextInt (seeds.size())];

        for (int edits = 1 + random.nextInt (3); --edits >= 0;)
        {
            const auto at = random.nextInt (text.length() + 1);
            const auto piece = juce::String (pieces[random.nextInt ((int) std::size (pieces))]);

            switch (random.nextInt (3))
            {
                case 0:  text = text.substring (0, at) + piece + text.substring (at); break;
                case 1:  text = text.substring (0, at) + piece + text.substring (at + 1); break;
                default: text = text.substring (0, at); break;
            }
        }

        // Texts the reader cannot read safely (too deep, numbers too long) never reach it.
        if (! WebAnswerParsers::isSafeToParse (text))
            continue;

        const auto reads = readerGivesDocument (text);
        const auto mayRead = JsonReadCheck::mayGiveDocument (text, WebAnswerParsers::maxNestingDepth);

        if (reads)
            ASSERT_TRUE (mayRead) << text;
        else
            ++rejectedByReader;

        if (! mayRead)
            ++turnedAway;
    }

    EXPECT_GT (turnedAway * 4, rejectedByReader * 3);
}
