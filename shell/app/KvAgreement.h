#pragma once

// The usage agreement: asked at start-up until the user accepts it, the acceptance kept in the
// program's registry store as "Confirm".

// Values of "Confirm" from this one on mean accepted.
constexpr int kAgreementAccepted = 1300;

bool IsAgreementAccepted();
// Stores the acceptance; a failed write is not reported (the question simply comes again).
void AcceptAgreement();

// The agreement as shown (built in).
const char* AgreementText();

class KvDocumentOpener;

enum class AgreementAnswer { kAccepted, kLater, kDeclined };
// Shows the agreement dialog and asks; "あとで確認" (later) stores nothing. The opener shows the
// text the dialog saves.
AgreementAnswer AskAgreement(KvDocumentOpener& documents);
