#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TForm6;
}
class SettingsOperations;

// The configurator: fills the main window's settings fields from a standard configuration.
// It sends nothing; the user writes the settings from the main window.
class TForm6 : public QDialog {
    Q_OBJECT
public:
    TForm6(SettingsOperations& settings, QWidget* parent = nullptr);
    ~TForm6() override;

    void Button1Click();
    void Button2Click();

private:
    void FormCreate();

    std::unique_ptr<Ui::TForm6> ui_;
    SettingsOperations& settings_;
};
