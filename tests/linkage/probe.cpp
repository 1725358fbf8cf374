// SPDX-License-Identifier: GPL-3.0-or-later
// Links the libraries under test and nothing else; what it needs is read from the binary.
int main()
{
    return 0;
}
