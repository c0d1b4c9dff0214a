/*
 * Tests the ways a message box is answered without a screen: the default answer derived from the
 * type, a scripted service that compares boxes with expected texts, and a batch service that
 * passes the text to a sink. ShowMessage finds its service through the context that ScopedContext
 * has put in place. The last test covers the context's lookup of services by type.
 */
#include <gtest/gtest.h>

#include "platform/AppContext.h"
#include "platform/MessageService.h"

namespace {

using namespace vq;

TEST(MessageService, DefaultAnswersFollowTheDefaultButton) {
    struct Case {
        unsigned type;
        int answer;
    };
    const Case cases[] = {{MbOk, IdOk},
                          {MbYesNo | MbIconQuestion, IdYes},
                          {MbYesNo | MbDefButton2, IdNo},
                          {MbYesNoCancel | MbDefButton3, IdCancel},
                          {MbOkCancel | MbDefButton3, IdOk}};  // no third button: the first
    for (const Case& c : cases) EXPECT_EQ(DefaultAnswer(c.type), c.answer) << c.type;
}

TEST(MessageService, ScriptedBoxesAreAnsweredInOrderAndSurprisesReported) {
    // Declared outside the block because the scripted service reports once more when it is
    // destroyed, and the list must outlive it.
    std::vector<std::string> problems;
    {
        ScriptedMessageService messages([&](const std::string& p) { problems.push_back(p); });
        AppContext context;
        context.SetMessages(&messages);
        ScopedContext scope(context);

        messages.Expect("保存しますか？", IdNo);
        messages.Expect("second", IdCancel);
        EXPECT_EQ(ShowMessage("保存しますか？", MbYesNo), IdNo);
        EXPECT_TRUE(problems.empty());
        // The waiting expectation "second" is used up despite the different text and supplies the
        // answer: Cancel, where the type's own default would be Yes.
        EXPECT_EQ(ShowMessage("other", MbYesNoCancel), IdCancel);  // answered, but reported
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("other"), std::string::npos);
        // No expectation is left, so the type's default button answers and a second problem is
        // recorded.
        EXPECT_EQ(ShowMessage("surprise", MbYesNo | MbDefButton2), IdNo);
        EXPECT_EQ(problems.size(), 2u);
        messages.Expect("never shown", IdOk);
    }
    // The third problem is the expectation that no box ever met, reported at the end of the block.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[2].find("never shown"), std::string::npos);
}

TEST(MessageService, BatchWritesTheTextAndTakesTheDefaultAnswer) {
    std::vector<std::string> written;
    BatchMessageService batch;
    batch.SetSink([&](const std::string& text) { written.push_back(text); });
    MessageBoxRequest request{
        "計算を中止しますか？\n\tline 2", "Varnquil", MbYesNo | MbDefButton2, {}};
    EXPECT_EQ(batch.Show(request), IdNo);
    ASSERT_EQ(written.size(), 1u);
    // The sink gets the text as it is, with line break and tab untouched.
    EXPECT_EQ(written[0], request.text);
}

TEST(AppContext, FindsServicesByInterfaceAndFailsLoudlyWithoutOne) {
    struct Service {
        virtual ~Service() = default;
        int value = 5;
    };
    AppContext context;
    EXPECT_EQ(context.Find<Service>(), nullptr);
    EXPECT_THROW(context.Get<Service>(), std::logic_error);
    Service s;
    // The service lives on the test's stack, so the context only borrows it.
    context.Provide<Service>(&s);
    EXPECT_EQ(context.Get<Service>().value, 5);
    // Providing null withdraws the service, and Find is back to returning null.
    context.Provide<Service>(nullptr);
    EXPECT_EQ(context.Find<Service>(), nullptr);
}

}  // namespace
