#include "Program.h"

#include "ServiceOperations.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TForm4.h"
#include "TForm5.h"
#include "TForm6.h"

Program::Program(const Seams& seams) {
    form1_ = std::make_unique<TForm1>(seams);
    form2_ = std::make_unique<TForm2>(form1_->port(), seams.notifier, *form1_, form1_.get());
    form1_->attachPortDialog(form2_.get());
    form3_ = std::make_unique<TForm3>(form1_.get());
    form1_->attachAboutBox(form3_.get());
    form4_ = std::make_unique<TForm4>(form1_->service(), form1_.get());
    form5_ = std::make_unique<TForm5>(form1_.get());
    form1_->service().attachWindows(*form4_, *form5_);
    form6_ = std::make_unique<TForm6>(form1_->settings(), form1_.get());
    form1_->attachConfigurator(form6_.get());
}

Program::~Program() = default;
