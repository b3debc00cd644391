#pragma once

#include "TForm1.h"

#include <memory>

class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;

// The program's windows, created in their fixed order and kept until it ends.
class Program {
public:
    explicit Program(const Seams& seams);
    ~Program();

    TForm1& mainWindow() { return *form1_; }
    TForm2& portDialog() { return *form2_; }
    TForm3& aboutBox() { return *form3_; }
    TForm4& progressWindow() { return *form4_; }
    TForm5& testingWindow() { return *form5_; }
    TForm6& configurator() { return *form6_; }

private:
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<TForm4> form4_;
    std::unique_ptr<TForm5> form5_;
    std::unique_ptr<TForm6> form6_;
};
