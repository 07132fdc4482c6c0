// Makes a kind of target's precompiled header; the others of that kind reuse it.
int main()
{
    return 0;
}
