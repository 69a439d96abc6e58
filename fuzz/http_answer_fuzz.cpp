// An HTTP answer from any bytes, split into any steps: the header block never passes its cap,
// nothing is held much past it, the body is never more than what came, and once done or failed
// the reader stays so.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "net/service/http_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    const qint64 cap = in.Range(1, 512);
    const bool closes = in.Bool();
    neet::CHttpAnswerReader answer(cap);
    qint64 added = 0, body = 0;
    bool head = false;
    using E = neet::CHttpAnswerReader::EEvent;
    E last = E::kMore;
    while (!in.Empty() && last != E::kDone && last != E::kFailed) {
        const std::string step = in.Text(64);
        answer.Add(step.data(), qint64(step.size()));
        added += qint64(step.size());
        for (last = answer.Next(); last == E::kHead || last == E::kBody; last = answer.Next()) {
            if (last == E::kHead) {
                FUZZ_CHECK(!head);
                head = true;
                FUZZ_CHECK(answer.status() >= 100 && answer.status() <= 999);
            }
            if (last == E::kBody) {
                FUZZ_CHECK(head);
                body += answer.TakeBody().size();
            }
        }
        FUZZ_CHECK(answer.headBytes() <= cap);
    }
    if (closes && last == E::kMore) {
        answer.Close();
        for (last = answer.Next(); last == E::kHead || last == E::kBody; last = answer.Next())
            if (last == E::kBody) body += answer.TakeBody().size();
        FUZZ_CHECK(last == E::kDone || last == E::kFailed);
    }
    FUZZ_CHECK(body <= added);
    FUZZ_CHECK(answer.headBytes() <= cap);
    if (last == E::kDone || last == E::kFailed) {
        FUZZ_CHECK(answer.Next() == last);
        FUZZ_CHECK(last != E::kFailed || !answer.failure().isEmpty());
    }
    return 0;
}
