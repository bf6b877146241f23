/*
 * Switches the music source and the global listener volume, and writes their current state to two
 * optional labels. No on/off flag is kept: the toggles and labels ask the source and the listener
 * each time, so changes made elsewhere are picked up too.
 */
#include "flow/Sound_Halndler.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/ui/Text.h"

namespace tg {

TG_REGISTER_COMPONENT(Sound_Halndler);

// The tagged object is looked up on each call, so no pointer to it outlives a scene change.
AudioSource* Sound_Halndler::Music() {
    GameObject* go = GameObject::FindWithTag("music");
    return go ? go->GetComponent<AudioSource>() : nullptr;
}

bool Sound_Halndler::MusicOn() {
    AudioSource* music = Music();
    return music && music->enabled();
}

// Any volume above 0 counts as on, so 0.3 reads as on; switching off and on again gives 1, not
// 0.3.
bool Sound_Halndler::SoundOn() { return AudioListener::volume() > 0; }

void Sound_Halndler::Music_enable() {
    if (AudioSource* music = Music()) music->SetEnabled(true);
}

void Sound_Halndler::Music_Disable() {
    if (AudioSource* music = Music()) music->SetEnabled(false);
}

void Sound_Halndler::Mute_sound() { AudioListener::SetVolume(0); }
void Sound_Halndler::Un_Mute_sound() { AudioListener::SetVolume(1); }

// Without a music source MusicOn is false, so this takes the enable branch, which then does
// nothing.
void Sound_Halndler::Toggle_Music() {
    if (MusicOn()) Music_Disable();
    else Music_enable();
}

void Sound_Halndler::Toggle_Sound() {
    if (SoundOn()) Mute_sound();
    else Un_Mute_sound();
}

void Sound_Halndler::Update() {
    // The tag search runs each frame only when the music label is set.
    if (Text* t = MusicText.Get()) t->SetText(MusicOn() ? "MUSIC: ON" : "MUSIC: OFF");
    if (Text* t = SoundText.Get()) t->SetText(SoundOn() ? "SOUND: ON" : "SOUND: OFF");
}

void Sound_Halndler::Reflect(Reflector& r) {
    r.Field("MusicText", MusicText);
    r.Field("SoundText", SoundText);
    r.Method("Music_enable", [this] { Music_enable(); });
    r.Method("Music_Disable", [this] { Music_Disable(); });
    r.Method("Mute_sound", [this] { Mute_sound(); });
    r.Method("Un_Mute_sound", [this] { Un_Mute_sound(); });
    r.Method("Toggle_Music", [this] { Toggle_Music(); });
    r.Method("Toggle_Sound", [this] { Toggle_Sound(); });
}

} // namespace tg
